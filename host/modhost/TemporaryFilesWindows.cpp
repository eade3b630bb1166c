// The Windows half of TemporaryFiles.h: a file opened by the system with its delete
// disposition set, and a C runtime stream over that handle. The disposition, not a handler,
// removes it when the process ends without keeping it: Windows removes no file that another
// handle holds open without sharing deletion, and a crash handler cannot close the C runtime's
// streams without taking their locks.
#include "TemporaryFiles.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <ext/stdio_filebuf.h>

namespace host {
namespace {
bool setDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

class MarkedFile final : public __gnu_cxx::stdio_filebuf<char> {
public:
    MarkedFile(int descriptor, bool markedForDeletion)
        : stdio_filebuf(descriptor, std::ios::binary | std::ios::in | std::ios::out), marked(markedForDeletion) {}

    bool keep() noexcept {
        if (!marked) return true;
        const intptr_t handle = ::_get_osfhandle(fd());
        if (handle == -1 || !setDeletion(reinterpret_cast<HANDLE>(handle), false)) return false;
        marked = false;
        return true;
    }

private:
    bool marked;
};
} // namespace

std::unique_ptr<std::filebuf> openTemporaryFile(const std::filesystem::path& path) {
    // Shared for deletion too, so that what removes it by name (the handlers, the destructor)
    // can open it.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // A file system that cannot mark it leaves it to the handlers, as before.
    const bool marked = setDeletion(file, true);
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (descriptor == -1) {
        ::CloseHandle(file); // removed by its mark
        return nullptr;
    }
    auto stream = std::make_unique<MarkedFile>(descriptor, marked);
    if (!stream->is_open()) {
        ::_close(descriptor);
        return nullptr;
    }
    return stream;
}

bool keepTemporaryFile(std::filebuf& file) noexcept {
    auto* marked = dynamic_cast<MarkedFile*>(&file);
    return marked == nullptr || marked->keep();
}

} // namespace host
