/*
 * Exits with 0: the digit fills index 6, index 7 stays zero.
 */
#include <cstring>

int main (int argc, char**)
{
    char text[8] = "argc: ";
    text[6] = (char) ('0' + argc % 10);
    return (int) std::strlen (text) - 7;
}
