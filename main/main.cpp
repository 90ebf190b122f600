// tc-main: the hub of the suite.
int main() { return 0; }
