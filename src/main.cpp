// Orvi Island: the process entry.

int main() {
    return 0;
}
