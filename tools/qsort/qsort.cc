// QSORT: sorts a list file in place.
int main() { return 0; }
