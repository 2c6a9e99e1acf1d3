// An application library built against another version of a library it
// calls: it links, its entry point is there, and one function it calls exists
// nowhere. Only binding every symbol when the library is opened finds that.
extern "C" int orvFunctionNoLibraryDefines();

extern "C" __attribute__((visibility("default"))) int OrvAppMain(const void *context)
{
    return context ? orvFunctionNoLibraryDefines() : 1;
}
