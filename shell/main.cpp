/*
 * Passes the command line on and returns RunQuendral's result as exit status.
 */
#include "Unit1.h"

int main(int argc, char *argv[]) {
    return quendral::RunQuendral(argc, argv);
}
