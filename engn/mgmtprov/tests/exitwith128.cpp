// A program that stands in for an instance command and ends with exit code
// 128, as a program ended by a signal reads.
int main() { return 128; }
