// Stand-in kernel input devices for tests and benchmarks, on a machine where
// none can be made: a FUSE directory whose files answer the evdev ioctls and
// serve struct input_event records as /dev/input/event* nodes do.
//
//   evdev_standin MOUNTPOINT
//
// Commands come one a line on descriptor 3; each is answered with one line on
// standard output ("ready" once mounted):
//
//   add NAME KIND [RECORDS]   a node appears (through the directory, so inotify
//                             sees it). KIND: keyboard, mouse, nomask (a keyboard
//                             whose EVIOCSMASK fails), nokeys (an accelerometer),
//                             plain (a file that is no input device). RECORDS:
//                             the size of each reader's buffer, 64 if not given
//   remove NAME               the device goes: readers get ENODEV, the node is unlinked
//   key NAME CODE VALUE       a keyboard's packet: MSC_SCAN, EV_KEY, SYN_REPORT
//   send NAME T C V [T C V]...   these records, one after another
//   motion NAME N             N motion packets (REL_X, REL_Y, SYN_REPORT)
//   type NAME CODE N RATE     N key transitions (press, release, ...) at RATE per second
//   burst NAME CODE N         N key transitions at once, with no read between them
//   wait-reader NAME          until a reader of NAME has asked for its event mask
//   wait-read NAME            until every reader of NAME has read all it was given
//   wait-closed NAME          until NAME has no reader left
//   stats NAME                "stats readers=R reads=N overflows=O grabs=G"
//
// Answers are "done" or "failed: why". Ends at SIGTERM or the end of its commands.
#define FUSE_USE_VERSION 35

#include <fcntl.h>
#include <fuse.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>  // for process_vm_readv
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "evdev_kernel_reader.h"

constexpr int kCommandFd = 3;
// Shorter than the client's 15-second timeout, so a wait that runs out is still answered with
// "failed: timed out" before the client gives up.
constexpr std::chrono::seconds kWaitLimit{10};

// EVIOCGID reports the numeric value as the product, so the order shows to clients: keyboard is 0,
// mouse 1.
enum class Kind { kKeyboard, kMouse, kNoMask, kNoKeys, kPlain };

struct Node {
    std::string name;
    Kind kind = Kind::kKeyboard;
    size_t ringRecords = kKeyboardRingRecords;
    // Set before the node leaves the directory and never cleared; adding the name again makes a
    // new Node.
    bool removed = false;
    long reads = 0;
    long grabs = 0;
    long overflows = 0;  // of readers already gone
};

// One open file handle, from Open to Release, with a ring and masks of its own: two opens of one
// node each get every record.
struct Reader {
    std::shared_ptr<Node> node;
    KernelReader kernel;
    // Owned here: destroyed when a newer one replaces it, on Release, or at the end of main.
    fuse_pollhandle* poller = nullptr;
    bool masked = false;  // has asked for a mask, whether it was granted or not
};

// Shared by the thread that runs the FUSE loop and the one that runs commands. Everything here is
// used under the lock except mountPoint, which is set before the second thread starts and only
// read afterwards.
struct StandIn {
    std::mutex lock;
    // Signalled by Open, Release, Read and the mask ioctl. Emit need not signal, as it runs on the
    // same thread as the waits.
    std::condition_variable changed;
    std::string mountPoint;
    std::map<std::string, std::shared_ptr<Node>> nodes;  // in the directory
    std::map<std::string, Node> coming;                  // added, not yet made by mknod
    std::map<uint64_t, Reader> readers;                  // by file handle
    // Counts up and is never reused, so the handle of a closed reader cannot reach a later one.
    uint64_t nextHandle = 1;
};

static StandIn standIn;

static const char* kPlainText = "not an input device\n";

// The caller holds the lock. Keys have no leading slash: "/kbd" is looked up as "kbd".
static std::shared_ptr<Node> NodeAt(const char* path) {
    if (path == nullptr || path[0] != '/') return nullptr;
    const auto found = standIn.nodes.find(path + 1);
    return found == standIn.nodes.end() ? nullptr : found->second;
}

// ---- What each kind of device reports --------------------------------------

static std::vector<unsigned> CodesOf(Kind kind, unsigned type) {
    // The nomask kind reports the same codes as a keyboard and differs only in how Ioctl answers
    // EVIOCSMASK.
    const bool keyboard = kind == Kind::kKeyboard || kind == Kind::kNoMask;
    switch (type) {
        // Type 0 asks for the event types themselves, not for the codes of one type.
        case 0:
            if (keyboard) return {EV_SYN, EV_KEY, EV_MSC, EV_REP};
            if (kind == Kind::kMouse) return {EV_SYN, EV_KEY, EV_REL};
            // Only the accelerometer gets here, since Ioctl turns plain files away before it asks
            // for codes.
            return {EV_SYN, EV_ABS};
        case EV_KEY:
            if (keyboard) {
                std::vector<unsigned> keys;
                for (unsigned code = KEY_ESC; code <= KEY_MICMUTE; ++code) keys.push_back(code);
                return keys;
            }
            if (kind == Kind::kMouse) return {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
            return {};
        case EV_REL:
            if (kind == Kind::kMouse) return {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL};
            return {};
        case EV_MSC:
            if (keyboard) return {MSC_SCAN};
            return {};
        case EV_ABS:
            if (kind == Kind::kNoKeys) return {ABS_X, ABS_Y, ABS_Z};
            return {};
        default:
            return {};
    }
}

static const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::kMouse:
            return "Stand-in Mouse";
        case Kind::kNoKeys:
            return "Stand-in Accelerometer";
        default:
            return "Stand-in Keyboard";
    }
}

// ---- The filesystem --------------------------------------------------------

static void* Init(fuse_conn_info*, fuse_config* config) {
    // Nothing is cached: every lookup, open and read comes here.
    config->entry_timeout = 0;
    // The stat that ends the loop in ServeCommands needs this too: cached attributes would answer
    // it without a request.
    config->attr_timeout = 0;
    // Otherwise a name looked up before its "add" could go on being reported as absent.
    config->negative_timeout = 0;
    // Without this libfuse renames a file that is still open to a hidden name instead of calling
    // Unlink, and removing a device with readers would not take this path.
    config->hard_remove = 1;
    // Release, Read, Poll and Ioctl ignore their path and go by info->fh, so they work on after
    // the node is unlinked.
    config->nullpath_ok = 1;
    // Devices report a size of 0, and cached I/O would end every read there.
    config->direct_io = 1;
    return nullptr;
}

static int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    std::lock_guard guard(standIn.lock);
    *st = {};
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    const std::shared_ptr<Node> node = NodeAt(path);
    if (node == nullptr) return -ENOENT;
    // A regular file, because the kernel would hand the open of a character device to that
    // device's driver and not to this filesystem.
    st->st_mode = S_IFREG | 0660;
    st->st_nlink = 1;
    st->st_size = node->kind == Kind::kPlain ? static_cast<off_t>(std::strlen(kPlainText)) : 0;
    return 0;
}

static int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                   fuse_readdir_flags) {
    std::lock_guard guard(standIn.lock);
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    // Lists only what MakeNode has made; a name still in coming does not show. Offset 0 in each
    // call tells libfuse that the whole listing is given in one go.
    for (const auto& [name, node] : standIn.nodes) {
        fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    }
    return 0;
}

static int MakeNode(const char* path, mode_t, dev_t) {
    std::lock_guard guard(standIn.lock);
    const auto coming = standIn.coming.find(path + 1);
    // Only names that Add has registered can be made, so a mknod by anyone else is refused.
    if (coming == standIn.coming.end()) return -EPERM;
    // A fresh Node with counters at zero; readers of a removed device of the same name keep their
    // old one.
    standIn.nodes[coming->first] = std::make_shared<Node>(coming->second);
    standIn.coming.erase(coming);
    return 0;
}

static int Unlink(const char* path) {
    std::lock_guard guard(standIn.lock);
    // Drops only the directory's reference. Open readers keep the node and see ENODEV through its
    // removed flag.
    return standIn.nodes.erase(path + 1) == 1 ? 0 : -ENOENT;
}

static int Open(const char* path, fuse_file_info* info) {
    std::lock_guard guard(standIn.lock);
    const std::shared_ptr<Node> node = NodeAt(path);
    if (node == nullptr) return -ENOENT;
    // Reached between Remove setting the flag and its unlink, while the name can still be found.
    if (node->removed) return -ENODEV;
    info->direct_io = 1;
    info->nonseekable = 1;
    info->fh = standIn.nextHandle++;
    Reader reader;
    reader.node = node;
    // The ring gets its size before any record arrives; head and tail wrap at this size, so it
    // must not change later.
    reader.kernel.ring.resize(node->ringRecords);
    standIn.readers.emplace(info->fh, std::move(reader));
    standIn.changed.notify_all();
    return 0;
}

static int Release(const char*, fuse_file_info* info) {
    std::lock_guard guard(standIn.lock);
    const auto found = standIn.readers.find(info->fh);
    if (found == standIn.readers.end()) return 0;
    // The ring goes with the reader, so its overflows move to the node and the totals in Stats do
    // not fall when a reader closes.
    found->second.node->overflows += found->second.kernel.overflows;
    if (found->second.poller != nullptr) fuse_pollhandle_destroy(found->second.poller);
    standIn.readers.erase(found);
    // Both wait-closed and wait-read may now hold, as this reader no longer counts.
    standIn.changed.notify_all();
    return 0;
}

static int Read(const char*, char* out, size_t size, off_t offset, fuse_file_info* info) {
    std::lock_guard guard(standIn.lock);
    const auto found = standIn.readers.find(info->fh);
    if (found == standIn.readers.end()) return -EBADF;
    Reader& reader = found->second;
    // Counted before any check, so reads that end in EAGAIN or ENODEV show in the stats as well.
    ++reader.node->reads;
    if (reader.node->kind == Kind::kPlain) {
        const size_t length = std::strlen(kPlainText);
        // Clamped so that the subtraction below cannot wrap: the text has 20 bytes, so offset 15
        // gives up to 5 and offset 20 or more gives 0, the end of the file.
        const size_t from = std::min(static_cast<size_t>(offset), length);
        const size_t count = std::min(size, length - from);
        std::memcpy(out, kPlainText + from, count);
        return static_cast<int>(count);
    }
    // As the kernel's evdev_read with O_NONBLOCK.
    if (reader.node->removed) return -ENODEV;
    if (size < sizeof(input_event)) return -EINVAL;
    // Records of a packet whose SYN_REPORT has not come yet count as nothing to read.
    if (!HasPacket(reader.kernel)) return -EAGAIN;
    // Signalled before the records are taken, which is no race: the waiting thread cannot check
    // its condition until this function gives up the lock.
    standIn.changed.notify_all();
    return static_cast<int>(TakeRecords(&reader.kernel, out, size));
}

static unsigned PollEvents(const Reader& reader) {
    if (reader.node->kind == Kind::kPlain) return POLLIN | POLLRDNORM;
    // Hang-up and error make a waiting poll return, and the read that follows gets ENODEV.
    if (reader.node->removed) return POLLHUP | POLLERR;
    return POLLOUT | POLLWRNORM | (HasPacket(reader.kernel) ? POLLIN | POLLRDNORM : 0U);
}

static int Poll(const char*, fuse_file_info* info, fuse_pollhandle* poller, unsigned* events) {
    std::lock_guard guard(standIn.lock);
    const auto found = standIn.readers.find(info->fh);
    if (found == standIn.readers.end()) {
        // The handle belongs to this function once it is passed in, so it must be destroyed on the
        // failing path too.
        if (poller != nullptr) fuse_pollhandle_destroy(poller);
        return -EBADF;
    }
    Reader& reader = found->second;
    if (poller != nullptr) {
        // Only the newest handle is kept. It is stored before the events are computed, all under
        // the lock, so no record can slip in between unannounced.
        if (reader.poller != nullptr) fuse_pollhandle_destroy(reader.poller);
        reader.poller = poller;
    }
    *events = PollEvents(reader);
    return 0;
}

static void Wake(Reader* reader) {
    // The handle stays in place for later wake-ups. A notification carries no events: the kernel
    // polls again and PollEvents answers from the state at that time. The caller holds the lock,
    // so the handle cannot be replaced meanwhile.
    if (reader->poller != nullptr) fuse_notify_poll(reader->poller);
}

// The codes of EVIOCSMASK live in the caller's memory: read them from there.
static int ApplyMask(Reader* reader, const void* data) {
    input_mask mask;
    std::memcpy(&mask, data, sizeof mask);
    // The largest mask, that of EV_KEY, takes 96 bytes, so the cap loses no code that SetMask
    // would use. Codes past the end of a shorter array are filtered out.
    std::vector<uint8_t> codes(std::min<uint32_t>(mask.codes_size, 4096));
    iovec local{codes.data(), codes.size()};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(mask.codes_ptr)), codes.size()};
    // The pid is that of the process behind the current request, so this works only while its
    // ioctl is being handled. A partial copy counts as a failure, and the old mask stays.
    if (process_vm_readv(fuse_get_context()->pid, &local, 1, &remote, 1, 0) !=
        static_cast<ssize_t>(codes.size())) {
        return -EFAULT;
    }
    return SetMask(&reader->kernel, mask.type, codes) ? 0 : -EINVAL;
}

// Builds the kernel's bit array: code 30 sets bit 6 of byte 3. Codes past the caller's buffer are
// left out, so 8 bytes hold codes 0 to 63. The returned size becomes the result of the ioctl.
static int CopyBits(const std::vector<unsigned>& codes, void* data, size_t size) {
    std::memset(data, 0, size);
    auto* bytes = static_cast<uint8_t*>(data);
    for (const unsigned code : codes) {
        if (code / 8 < size)
            bytes[code / 8] = static_cast<uint8_t>(bytes[code / 8] | 1U << code % 8);
    }
    return static_cast<int>(size);
}

static int Ioctl(const char*, unsigned int command, void*, fuse_file_info* info, unsigned int,
                 void* data) {
    std::lock_guard guard(standIn.lock);
    const auto found = standIn.readers.find(info->fh);
    if (found == standIn.readers.end()) return -EBADF;
    Reader& reader = found->second;
    const Kind kind = reader.node->kind;
    // The usual answer of a file that does not know an ioctl, which tells clients that this is no
    // input device.
    if (kind == Kind::kPlain) return -ENOTTY;
    if (reader.node->removed) return -ENODEV;
    const unsigned number = _IOC_NR(command);
    // The caller's buffer length, encoded in the command; name and bit replies are cut to it.
    const size_t size = _IOC_SIZE(command);
    if (command == EVIOCGVERSION) {
        const int version = EV_VERSION;
        std::memcpy(data, &version, sizeof version);
        return 0;
    }
    if (command == EVIOCGID) {
        const input_id id{BUS_USB, 0x1234, static_cast<uint16_t>(kind), 1};
        std::memcpy(data, &id, sizeof id);
        return 0;
    }
    if (command == EVIOCGRAB) {
        // Grabs are only counted for the stats; Emit goes on serving every reader of the node.
        ++reader.node->grabs;
        return 0;
    }
    if (command == EVIOCSMASK) {
        // Set even if the mask is then refused, so wait-reader also works for nomask. The lock is
        // held until the return, so whoever waits finds the mask already applied.
        reader.masked = true;
        standIn.changed.notify_all();
        return kind == Kind::kNoMask ? -EINVAL : ApplyMask(&reader, data);
    }
    // The name and bit requests carry the caller's length within the command, so they are matched
    // by type, direction and number instead of as whole values.
    if (_IOC_TYPE(command) == 'E' && _IOC_DIR(command) == _IOC_READ) {
        if (number == _IOC_NR(EVIOCGNAME(0))) {
            const std::string name = NameOf(kind);
            const size_t count = std::min(size, name.size() + 1);
            std::memcpy(data, name.c_str(), count);
            return static_cast<int>(count);
        }
        // The event type is added to the request number: 0x20 asks for the types, 0x21 for the
        // EV_KEY codes.
        if (number >= _IOC_NR(EVIOCGBIT(0, 0)) && number <= _IOC_NR(EVIOCGBIT(EV_MAX, 0))) {
            return CopyBits(CodesOf(kind, number - _IOC_NR(EVIOCGBIT(0, 0))), data, size);
        }
    }
    return -EINVAL;
}

// ---- Commands --------------------------------------------------------------

static bool KindNamed(const std::string& word, Kind* kind) {
    static const std::map<std::string, Kind> kinds = {{"keyboard", Kind::kKeyboard},
                                                      {"mouse", Kind::kMouse},
                                                      {"nomask", Kind::kNoMask},
                                                      {"nokeys", Kind::kNoKeys},
                                                      {"plain", Kind::kPlain}};
    const auto found = kinds.find(word);
    if (found == kinds.end()) return false;
    *kind = found->second;
    return true;
}

static input_event Record(unsigned type, unsigned code, int value) {
    input_event event{};
    // Wall-clock time, the default clock of evdev timestamps. It is taken when the record is
    // built, not when it is read.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    event.input_event_sec = static_cast<decltype(event.input_event_sec)>(micros / 1'000'000);
    event.input_event_usec = static_cast<decltype(event.input_event_usec)>(micros % 1'000'000);
    event.type = static_cast<uint16_t>(type);
    event.code = static_cast<uint16_t>(code);
    event.value = value;
    return event;
}

// Hands the records to every reader of the node, as the input core would.
static std::string Emit(const std::string& name, const std::vector<input_event>& records) {
    std::lock_guard guard(standIn.lock);
    const auto node = standIn.nodes.find(name);
    if (node == standIn.nodes.end()) return "failed: no node " + name;
    for (auto& [handle, reader] : standIn.readers) {
        // Compares nodes, not names, so readers still holding a removed device get nothing meant
        // for its successor.
        if (reader.node != node->second) continue;
        bool wake = false;
        // PassEvent stands first so that it runs for every record; with wake first, the short
        // circuit would skip all records after the first finished packet.
        for (const input_event& record : records) wake = PassEvent(&reader.kernel, record) || wake;
        // One wake-up for the whole batch. The lock is held throughout, so no read can come
        // between its records.
        if (wake) Wake(&reader);
    }
    return "done";
}

static std::vector<input_event> KeyPacket(unsigned code, int value) {
    return {Record(EV_MSC, MSC_SCAN, static_cast<int>(code)), Record(EV_KEY, code, value),
            Record(EV_SYN, SYN_REPORT, 0)};
}

static std::string Add(const std::string& name, Kind kind, size_t records) {
    {
        // Released before mknod, which the kernel sends back to MakeNode on the loop's thread;
        // holding the lock there would deadlock.
        std::lock_guard guard(standIn.lock);
        Node node;
        node.name = name;
        node.kind = kind;
        node.ringRecords = records;
        standIn.coming[name] = node;
    }
    // Made through the directory, so that watchers of it are told.
    const std::string path = standIn.mountPoint + "/" + name;
    return mknod(path.c_str(), S_IFREG | 0660, 0) == 0 ? "done" : "failed: mknod " + path;
}

static std::string Remove(const std::string& name) {
    {
        std::lock_guard guard(standIn.lock);
        const auto node = standIn.nodes.find(name);
        if (node == standIn.nodes.end()) return "failed: no node " + name;
        // The flag comes before the wake-ups, so a reader that polls again sees the hang-up. The
        // lock is then dropped because unlink comes back through Unlink.
        node->second->removed = true;
        for (auto& [handle, reader] : standIn.readers) {
            if (reader.node == node->second) Wake(&reader);
        }
    }
    const std::string path = standIn.mountPoint + "/" + name;
    return unlink(path.c_str()) == 0 ? "done" : "failed: unlink " + path;
}

static std::string Type(const std::string& name, unsigned code, long transitions, long rate) {
    if (rate <= 0) return "failed: rate";
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < transitions; ++i) {
        // Each time is reckoned from the start, so delays do not add up: at rate 50, transition 3
        // is due after 60,000 microseconds, however late transition 2 was.
        std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1'000'000 / rate));
        // Even steps press and odd ones release, so an odd count leaves the key down. Each packet
        // takes the lock by itself, which lets readers in between.
        const std::string result = Emit(name, KeyPacket(code, i % 2 == 0 ? 1 : 0));
        if (result != "done") return result;
    }
    return "done";
}

// Waits until the condition on the node's readers holds.
template <typename Condition>
static std::string WaitFor(const std::string& name, Condition holds) {
    std::unique_lock guard(standIn.lock);
    const auto count = [&] {
        // Rebuilt at each check, as the pointers hold only under the lock. Readers are matched by
        // name, so those of a removed device still count. With no readers at all, wait-read and
        // wait-closed hold at once, while wait-reader goes on waiting.
        std::vector<const Reader*> of;
        for (const auto& [handle, reader] : standIn.readers) {
            if (reader.node->name == name) of.push_back(&reader);
        }
        return holds(of);
    };
    // Gives up the lock while it sleeps, so that the filesystem's handlers can run and signal.
    return standIn.changed.wait_for(guard, kWaitLimit, count) ? "done" : "failed: timed out";
}

static std::string Stats(const std::string& name) {
    std::lock_guard guard(standIn.lock);
    long readers = 0, reads = 0, overflows = 0, grabs = 0;
    // Each node once: two readers of one node must not double its reads and grabs. A removed node
    // and its successor can both be here, and their counts are added up.
    std::vector<std::shared_ptr<Node>> seen;
    for (const auto& [handle, reader] : standIn.readers) {
        if (reader.node->name != name) continue;
        ++readers;
        overflows += reader.kernel.overflows;
        if (std::find(seen.begin(), seen.end(), reader.node) == seen.end()) {
            seen.push_back(reader.node);
        }
    }
    const auto node = standIn.nodes.find(name);
    // Adds a node that has no reader now but may have counts from earlier ones.
    if (node != standIn.nodes.end() &&
        std::find(seen.begin(), seen.end(), node->second) == seen.end()) {
        seen.push_back(node->second);
    }
    for (const auto& counted : seen) {
        reads += counted->reads;
        grabs += counted->grabs;
        overflows += counted->overflows;
    }
    return "stats readers=" + std::to_string(readers) + " reads=" + std::to_string(reads) +
           " overflows=" + std::to_string(overflows) + " grabs=" + std::to_string(grabs);
}

static std::string Run(const std::string& line) {
    std::istringstream words(line);
    std::string command, name;
    words >> command >> name;
    if (command == "add") {
        std::string kindName;
        Kind kind;
        size_t records = kKeyboardRingRecords;
        words >> kindName;
        if (!KindNamed(kindName, &kind)) return "failed: kind " + kindName;
        // A failed extraction can leave 0 behind, so the default is put back.
        if (!(words >> records)) records = kKeyboardRingRecords;
        // Every open allocates a ring of this size. A negative number wraps to a huge one and is
        // refused here as well.
        if (records < 2 || records > 65'536) return "failed: records";
        return Add(name, kind, records);
    }
    if (command == "remove") return Remove(name);
    if (command == "key") {
        unsigned code = 0;
        int value = 0;
        if (!(words >> code >> value)) return "failed: key NAME CODE VALUE";
        return Emit(name, KeyPacket(code, value));
    }
    if (command == "send") {
        // No SYN_REPORT is added: readers get nothing until the command's own records finish a
        // packet.
        std::vector<input_event> records;
        unsigned type = 0, code = 0;
        int value = 0;
        while (words >> type >> code >> value) records.push_back(Record(type, code, value));
        return Emit(name, records);
    }
    if (command == "motion") {
        long packets = 0;
        words >> packets;
        std::vector<input_event> records;
        for (long i = 0; i < packets; ++i) {
            records.insert(records.end(), {Record(EV_REL, REL_X, 1), Record(EV_REL, REL_Y, -1),
                                           Record(EV_SYN, SYN_REPORT, 0)});
        }
        return Emit(name, records);
    }
    if (command == "type") {
        unsigned code = 0;
        long transitions = 0, rate = 0;
        if (!(words >> code >> transitions >> rate)) return "failed: type NAME CODE N RATE";
        return Type(name, code, transitions, rate);
    }
    if (command == "burst") {
        unsigned code = 0;
        long transitions = 0;
        if (!(words >> code >> transitions)) return "failed: burst NAME CODE N";
        // Built in full and emitted once. With the default ring and no filter, 21 transitions (63
        // records) fit an empty ring, and the 64th record overflows it.
        std::vector<input_event> records;
        for (long i = 0; i < transitions; ++i) {
            const std::vector<input_event> packet = KeyPacket(code, i % 2 == 0 ? 1 : 0);
            records.insert(records.end(), packet.begin(), packet.end());
        }
        return Emit(name, records);
    }
    if (command == "wait-read") {
        return WaitFor(name, [](const std::vector<const Reader*>& readers) {
            return std::none_of(readers.begin(), readers.end(),
                                [](const Reader* reader) { return HasPacket(reader->kernel); });
        });
    }
    if (command == "wait-reader") {
        return WaitFor(name, [](const std::vector<const Reader*>& readers) {
            // False for an empty list, so this also waits for the node to be opened.
            return std::any_of(readers.begin(), readers.end(),
                               [](const Reader* reader) { return reader->masked; });
        });
    }
    if (command == "wait-closed") {
        return WaitFor(name,
                       [](const std::vector<const Reader*>& readers) { return readers.empty(); });
    }
    if (command == "stats") return Stats(name);
    return "failed: unknown command " + command;
}

static void Answer(const std::string& text) {
    std::printf("%s\n", text.c_str());
    // Output to a pipe is buffered in blocks, and the client would wait for a line still held
    // here.
    std::fflush(stdout);
}

// Reads commands until their end, then ends the filesystem's loop.
static void ServeCommands(fuse* filesystem) {
    FILE* commands = fdopen(kCommandFd, "r");
    char line[4096];
    // A command must fit in 4095 bytes with its newline, as the rest of a longer one would be read
    // as another command.
    while (commands != nullptr && std::fgets(line, sizeof line, commands) != nullptr) {
        Answer(Run(line));
    }
    if (commands != nullptr) std::fclose(commands);
    fuse_exit(filesystem);
    // The loop notices the exit with its next request.
    struct stat st;
    stat(standIn.mountPoint.c_str(), &st);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: evdev_standin MOUNTPOINT (commands on descriptor 3)\n");
        return 2;
    }
    standIn.mountPoint = argv[1];
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.mknod = MakeNode;
    operations.unlink = Unlink;
    operations.open = Open;
    operations.release = Release;
    operations.read = Read;
    operations.poll = Poll;
    operations.ioctl = Ioctl;
    char program[] = "evdev_standin";
    char option[] = "-o";
    // The first lets processes of other users in; the second has the kernel enforce the modes that
    // GetAttr reports.
    char options[] = "allow_other,default_permissions";
    char* fuseArgv[] = {program, option, options, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
    fuse* filesystem = fuse_new(&args, &operations, sizeof operations, nullptr);
    fuse_opt_free_args(&args);
    if (filesystem == nullptr || fuse_mount(filesystem, standIn.mountPoint.c_str()) != 0) {
        std::fprintf(stderr, "evdev_standin: cannot mount on %s\n", argv[1]);
        return 1;
    }
    // Lets SIGTERM end the loop, so the unmount below still happens.
    fuse_set_signal_handlers(fuse_get_session(filesystem));
    // Sent after the mount and before the command thread starts, so it is the first line of
    // output.
    Answer("ready");
    // Commands need their own thread: mknod and unlink in Add and Remove return only once the loop
    // has served them.
    std::thread commands(ServeCommands, filesystem);
    const int status = fuse_loop(filesystem);
    // Readers whose release never came (their process was killed as the loop ended).
    {
        // After a signal the command thread may still be running, so the lock is needed even here.
        std::lock_guard guard(standIn.lock);
        for (auto& [handle, reader] : standIn.readers) {
            if (reader.poller != nullptr) fuse_pollhandle_destroy(reader.poller);
        }
        standIn.readers.clear();
    }
    fuse_remove_signal_handlers(fuse_get_session(filesystem));
    fuse_unmount(filesystem);
    // Not joined: after a signal the thread may sit in fgets until the client closes the pipe.
    commands.detach();
    fuse_destroy(filesystem);
    return status == 0 ? 0 : 1;
}
