// A platform's own file, which CMake would choose: it may ask.
#if defined(_WIN32) && defined(__i386__)
#endif
