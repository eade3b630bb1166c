/*
 * Builds the output in a temporary file and gives it the user's name only on commit. The
 * constructor looks at what the name stands for. A folder, or a status that cannot be read, is
 * refused. A pipe or device gets a temporary file in the system's temporary folder and is later
 * copied into. A regular file, or the file a link points to, gets a hidden temporary file in its
 * own folder that is later renamed over it. The temporary file is registered with TemporaryFiles
 * before it is created and unregistered on commit or on failure, and the destructor removes it
 * unless commit finished.
 */
#include "AtomicFile.h"

#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

#include "TemporaryFiles.h"
#include "host/base/FilePath.h"
#include "host/base/Platform.h"
#include "host/loader/HostError.h"

namespace host {
namespace {
namespace fs = std::filesystem;
// Bounds the hops in followLinks, so a cycle of links ends after 40 hops instead of looping
// forever.
constexpr int kMostLinks = 40; // as the system follows them before it gives up

std::string singleQuoted(const std::string& path) { return "'" + path + "'"; }

// The text to append to a message: empty when there is no error, else the system's message in
// parentheses, such as " (No such file or directory)".
std::string systemReason(const std::error_code& error) {
    return error ? " (" + error.message() + ")" : std::string();
}

// Unique enough for two jobs writing into one folder at once.
std::string temporarySuffix() {
    // The counter makes two suffixes from one process differ even when the clock reads the same.
    // The folded tick count makes a clash between processes unlikely. For example, ticks
    // 5000000000 shifted by 29 gives 9, XOR gives 5000000009, modulo 1000000 gives 9, so the first
    // call returns ".modhost-9-1.tmp".
    static std::uint32_t counter = 0;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ".modhost-" + std::to_string((ticks ^ (ticks >> 29)) % 1000000u) + "-" + std::to_string(++counter) +
           ".tmp";
}

// The file a name stands for once its links are followed; a link to nothing yet leads to
// where the file is to be made.
fs::path followLinks(fs::path path) {
    // For an existing path, canonical resolves every link and relative part at once, falling back
    // to the name as given if it fails. canonical would fail on a name that does not exist, so a
    // dangling link is followed one hop at a time instead.
    std::error_code error;
    if (fs::exists(path, error)) {
        fs::path real = fs::canonical(path, error);
        return error ? path : real;
    }
    for (int hop = 0; hop < kMostLinks && fs::is_symlink(path, error); ++hop) {
        const fs::path next = fs::read_symlink(path, error);
        if (error) break;
        // A relative target is taken from the link's own folder: /tmp/a/out.wav pointing to
        // ../b/out.wav leads to /tmp/a/../b/out.wav.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// No write permission for this user, or none for anybody (which root would otherwise ignore).
bool isReadOnly(const fs::path& path) {
    std::error_code error;
    const fs::perms mode = fs::status(path, error).permissions();
    // A status that cannot be read counts as writable, so the later attempt to create the file
    // reports the problem instead.
    if (error) return false;
    // The mode bits are checked first; only when some write bit is set does writingDenied decide
    // for this user.
    if ((mode & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none) {
        return true;
    }
    return writingDenied(path);
}
} // namespace

AtomicFile::AtomicFile(const std::string& utf8Path) : target(utf8Path) {
    // An empty name is refused before anything is examined or created.
    if (utf8Path.empty()) throw HostError("the output file name is empty; give a file name such as out.wav");
    const fs::path named = pathFromUtf8(utf8Path);
    std::error_code error;
    const fs::file_status status = fs::status(named, error);
    // fs::status reports a missing file through the error code too; only other errors are refused,
    // so a new file name passes.
    if (error && status.type() != fs::file_type::not_found) {
        throw HostError("cannot write " + singleQuoted(utf8Path) + systemReason(error) + "; give another file name");
    }
    if (fs::is_directory(status)) {
        throw HostError("cannot write " + singleQuoted(utf8Path) + ": it is a folder; give a file name inside it");
    }
    fs::path folder;
    // Exists but is neither a folder nor a regular file, so it is to be written into rather than
    // replaced.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A pipe or a device: made in the temporary folder, then written into it whole.
        intoTarget = true;
        destination = named;
        folder = fs::temp_directory_path(error);
        temporaryPath = folder / pathFromUtf8(".modhost-output" + temporarySuffix());
    } else {
        // Links are followed, so the temporary file sits beside the real file and the rename
        // replaces that file while the link itself stays.
        destination = followLinks(named);
        if (fs::exists(status)) {
            if (isReadOnly(destination)) {
                throw HostError("cannot write " + singleQuoted(utf8Path) +
                                ": the file is read-only; make it writable or give another file name");
            }
            // fs::status follows links, so this is the mode of the file being replaced; it is
            // later given to the temporary file.
            keptMode = status.permissions();
        }
        folder = destination.parent_path();
        // A bare name such as out.wav has an empty parent, which means the current folder.
        if (folder.empty()) folder = ".";
        if (!fs::is_directory(folder, error)) {
            // Tells the user whether the folder is missing or is a file.
            const bool exists = fs::exists(folder, error);
            throw HostError("cannot write " + singleQuoted(utf8Path) + ": " + singleQuoted(utf8FromPath(folder)) +
                            (exists ? " is a file, not a folder" : " does not exist") +
                            "; write into an existing folder");
        }
        // A hidden name in the same folder keeps the later rename within one file system: for
        // out.wav it is ".out.wav.modhost-9-1.tmp".
        temporaryPath = folder / pathFromUtf8(std::string(".") + utf8FromPath(destination.filename()) + temporarySuffix());
    }
    // Remembered before it exists, so that no moment leaves it behind.
    rememberedSlot = rememberTemporaryFile(temporaryPath);
    buffer = openTemporaryFile(temporaryPath);
    file.rdbuf(buffer.get());
    if (buffer == nullptr) {
        // A constructor that throws gets no destructor call, so the slot is forgotten here.
        forgetTemporaryFile(rememberedSlot);
        throw HostError("cannot write " + singleQuoted(utf8Path) + ": no file can be created in " +
                        singleQuoted(utf8FromPath(folder)) + "; choose a folder you can write to");
    }
    if (keptMode) fs::permissions(temporaryPath, *keptMode, error); // at worst the file gets the default mode
}

AtomicFile::~AtomicFile() {
    // After commit the temporary file has been renamed or removed and its slot forgotten, so
    // nothing is left to do.
    if (committed) return;
    // Closed before removal, since an open file cannot be deleted on some systems, such as
    // Windows.
    closeFile();
    std::error_code ignored;
    fs::remove(temporaryPath, ignored);
    forgetTemporaryFile(rememberedSlot);
}

void AtomicFile::commit() {
    // Pushes buffered bytes out, so a write failure shows in the stream's state before anything is
    // moved.
    file.flush();
    if (!file.good()) {
        throw HostError("cannot write " + singleQuoted(target) +
                        ": writing failed (is the disk full?); free some space or write elsewhere");
    }
    if (intoTarget) {
        copyIntoTarget();
    } else {
        moveIntoPlace();
    }
    // Reached only when the chosen route did not throw; otherwise committed stays false and the
    // destructor removes the temporary file.
    forgetTemporaryFile(rememberedSlot);
    committed = true;
}

// A failed close sets the stream's failbit, as std::fstream::close does.
void AtomicFile::closeFile() {
    // filebuf::close returns null when the final write or the close fails.
    if (buffer != nullptr && buffer->is_open() && buffer->close() == nullptr) file.setstate(std::ios::failbit);
}

void AtomicFile::moveIntoPlace() {
    // Runs while the buffer is still open, since the buffer is what it works on.
    if (!keepTemporaryFile(*buffer)) {
        throw HostError("cannot write " + singleQuoted(target) +
                        ": the finished file could not be kept; write into another folder");
    }
    closeFile();
    // Closing writes the last buffered bytes, so a failure there is checked separately from the
    // one in commit.
    if (file.fail()) {
        throw HostError("cannot write " + singleQuoted(target) +
                        ": writing failed (is the disk full?); free some space or write elsewhere");
    }
    std::error_code error;
    replaceFile(temporaryPath, destination, error);
    // On failure the temporary file remains and is removed by the destructor, since commit does
    // not complete.
    if (error) {
        throw HostError("cannot write " + singleQuoted(target) + ": the finished file could not take its name" +
                        systemReason(error) + "; check that the file is not open elsewhere or read-only");
    }
}

// Opened only now, so that a reader at the other end of a pipe gets the output whole or nothing.
void copyFromStart(std::istream& from, std::ostream& to) {
    // Writing left the position at the end, so the read side is rewound first. The last short read
    // sets the stream's fail state, but gcount still holds its bytes, so they are written before
    // the loop ends. For example, 100000 bytes go out as 65536 and then 34464.
    from.seekg(0);
    std::vector<char> buffer(1 << 16);
    while (from) {
        from.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        to.write(buffer.data(), from.gcount());
    }
    to.flush();
}

void AtomicFile::copyIntoTarget() {
    // Truncates whatever the target held, which happens only here, after the whole output is
    // ready.
    std::ofstream out(destination, std::ios::binary | std::ios::out);
    if (!out.is_open()) {
        throw HostError("cannot write " + singleQuoted(target) +
                        ": it cannot be opened for writing; check its permissions or give another file name");
    }
    copyFromStart(file, out);
    // Covers every write and the final flush done in copyFromStart.
    if (!out.good()) {
        throw HostError("cannot write " + singleQuoted(target) +
                        ": writing into it failed (a full device, or a pipe nobody reads); give another output");
    }
    out.close();
    // The temporary file is closed and removed only after the copy succeeded.
    closeFile();
    std::error_code ignored;
    fs::remove(temporaryPath, ignored);
}

} // namespace host
