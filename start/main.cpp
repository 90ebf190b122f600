// tallycrafter: the suite's start-up program.
int main() { return 0; }
