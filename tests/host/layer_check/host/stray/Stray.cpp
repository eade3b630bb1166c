// A file that asks which platform it is built for: the layer check refuses it.
#ifdef _WIN32
#endif
