// The list manager's modules come here.
namespace qlist {}
