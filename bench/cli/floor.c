/* The floor of the command-line start-up benchmark: a C program that only returns. */
int main(void)
{
    return 0;
}
