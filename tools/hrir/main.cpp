// orvant-hrir OUTPUT.wav: writes the headset surround's head model (HeadModel.h), run by the build.

#include "tools/hrir/HeadModel.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: orvant-hrir OUTPUT.wav\n"
                     "Writes the 7.1 head model (a spherical head: interaural delay and head shadow)\n"
                     "that the headset's virtual surround convolves with.\n");
        return argc == 2 ? 0 : 2;
    }
    if (!hrir::WriteWav(argv[1])) {
        std::fprintf(stderr, "orvant-hrir: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
