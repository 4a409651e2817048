// qlist: the Quartermoon BBS List Manager.
int main() { return 0; }
