// The scan's own pieces, shared by its phase files and by nothing else:
// file_tree_nodes.cpp (the nodes and their memory), file_tree_open.cpp
// (opening a directory below a descriptor, the kernel's file systems),
// file_tree_pool.cpp (the work stack and the threads), file_tree_listing.cpp
// (listing a directory and looking its names up in batches) and
// file_tree_settle.cpp (the directories entered, and settling the ways to
// one directory). file_tree.cpp holds the public calls of file_tree.h.
//
// How the threads work together
//
// Threads. The calling thread of scan_directory runs the expansions (it
// works along in each until it ends) and the settling walk between them.
// Helpers, started once the scan is worth sharing, take work from the shared
// stack until the scan ends. The watcher only adds helpers.
//
// Work. A piece of work on the stack is a Directory to list or a Batch of
// one directory's names to look up. A helper that finds the stack empty
// first stays awake a while (spinning_, at most most_spinning of them),
// watching work_stacked_ without the lock; a push wakes a sleeping thread
// only for work that no helper awake will take (stacked_ > spinning_),
// since waking one costs the pushing thread more than a look-up. Both
// counts change under mutex_, and a helper that stops spinning looks at the
// stack under it before it sleeps, so no work waits for a wake-up. A step
// hands back at most one piece of work for its own thread to go on with
// (list and finish_part return it; run_chain runs the chain), so that a
// thread walks down one line of the tree without the stack; everything else
// it finds it pushes.
//
// Locks. Scan::mutex_ guards the stack (stack_, Work::next_work, stacked_),
// the count outstanding_, quitting_, helpers_started_, spinning_, the
// helpers and the watcher (helpers_, watcher_), and the growth of arenas()
// and record_arenas_. Each Shard's mutex guards its slots while an expansion
// runs; between expansions only the calling thread reads them, unlocked.
// Everything else is owned, not locked:
// - A Directory belongs to whoever pushed it until a thread pops it; that
//   thread lists it. Its batches' chains (first_batch, each Batch's nodes
//   and subdirectories) belong to the thread running that batch; the thread
//   whose finish_part takes unfinished to 0 owns the directory again and
//   joins the chains in listing order (finalize). The acq_rel counts carry
//   what the other threads wrote.
// - The settling walk reads every record of an expansion once outstanding_
//   has reached 0 under mutex_.
//
// Counts that end the work.
// - outstanding_: work pushed and not finished; an expansion ends at 0.
// - Directory::unfinished: batches being looked up, plus one while the
//   names are read; the step that takes it to 0 finalizes the directory.
// - Directory::unopened: holders of the directory's descriptor (its own
//   listing until finalize, and each subdirectory that will open through
//   it); the last holder closes it.
//
// Sharing and growth. Each directory's opening and identifying, and each
// batch's look-ups, tell how long a request to the file system takes
// (request_ns_, a moving average), counted only where the thread slept in
// them (waits_so_far): a thread kept from its core by a busy processor is
// no slow file system. While requests are quick, only one group of them in
// quick_timing_share is timed (time_requests). Where requests take long
// (slow()), helpers start with the first piece of work pushed, batches are
// cut to about batch_time of look-ups, and the watcher grows the pool while
// the threads it samples spend their time waiting rather than running or
// queued for a core. Otherwise helpers start after
// scan_sharing.parallel_from entries or with the first full batch, and the
// pool keeps its first size. While requests take long, a listing cuts a
// batch only for a thread that waits with nothing on the stack for it
// (hungry_): many file systems (FUSE as libfuse 3.14 sets it up) answer one
// look-up at a time per directory, and threads sharing one directory's
// names there only queue behind each other while other directories wait.
//
// Descriptors. The scan holds at most fd_total_ descriptors at once (the
// soft RLIMIT_NOFILE less those open at the start and a few spare): the
// root's for the whole scan; a directory's from its opening until its last
// holder lets go (see unopened); one while a directory opens by the rest
// of its path from the nearest directory above still open, two where that
// path is too long for one request and is walked name by name
// (descriptors_to_open); a big batch's own while the budget spares one. At
// most fd_total_ - 2 - threads stay open for subdirectories still to open
// (holds_for_subdirectories), so the others can always come and go: a
// directory that cannot have its descriptors is parked (parked_) instead of
// listed and goes back on the stack when some are given back, and work
// never waits for descriptors while holding any. Threads are no more than
// two in three of the budget past the root's and a spare one
// (most_threads). Where that would leave fewer than two in three of the
// threads wanted (none_held_for_subdirectories_, decided at the start), no
// directory stays open for its subdirectories, which open by the rest of
// their path, and threads are as many as the budget lets list at once. A
// failed open for want of descriptors (someone else took them) shrinks the
// budget.
//
// Threads that cannot be started make no difference but time: the calling
// thread does all the work that no helper takes.
//
// Memory. Each thread makes nodes and paths in a NodeArena of its own
// (own_arena; the calling thread uses shared_arena()) and counts them
// itself, added to live_nodes when it ends; the last node of all to go
// hands the arenas back. Directory records come from per-thread arenas
// (record_memory) that the Scan owns and drops as a whole, so a record is
// never destroyed singly. Batches are the heap's, freed by finalize.
//
// Entry records. A Batch keeps its names in one string, entry after entry:
// a kind byte (known_directory, unknown, started_directory,
// linked_directory), then sizeof(ino_t) bytes holding the inode the listing
// gave, or for a started directory its Directory record, then the name and
// its NUL.
#pragma once

#include "file_tree.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <type_traits>
#include <vector>

namespace tree_scan {

// The nodes and their memory (file_tree_nodes.cpp).

// Nodes are only ever freed as whole trees, so a freed node's block is not
// reused: the arenas' memory comes back when the last node of all is gone.
// Each scanning thread fills an arena of its own and counts its nodes
// itself, so that no two threads share a cache line per node.
//
// The arenas start big: each block's bookkeeping sits at its end and makes
// that page resident, so many small blocks per thread would cost memory.
struct NodeArena {
    std::pmr::monotonic_buffer_resource memory{256 * 1024};
    long made = 0;  // nodes not yet added to live_nodes
};

// One per helper, kept from scan to scan; grown under Scan::mutex_.
std::vector<std::unique_ptr<NodeArena>>& arenas();
NodeArena& shared_arena();
extern std::atomic<long> live_nodes;
extern thread_local NodeArena* own_arena;

// The joining rule with "/": only the last character of dir is looked at, so
// an empty dir gives "/" followed by name.
bool needs_separator(const char* dir, std::size_t dir_length);
// One exact allocation.
CString join_path(const char* dir, std::size_t dir_length, const char* name, std::size_t name_length);
// A new node under parent for the entry name of the directory at dir. Its
// path is kept in the arena of the nodes, so it goes when they go; it is
// made first, so that no node is made when there is no memory for it.
FileNode* new_node(FileNode* parent, const CString& dir, const char* name);
// The path under which directory's entries lie: its stored full path, or for
// the root, whose stored path is empty, current_dir joined with its name.
CString entries_directory(const FileNode* directory);

// Opening (file_tree_open.cpp).

// Opens directory by its names below top, whose entries lie at top_path,
// starting from base_fd (top's own descriptor, left open): by the rest of
// its path at once where that is short enough, else name by name. Links on
// the way are followed. Fails with ENOMEM, never throws, when there is no
// memory for the chain of names.
int open_below(int base_fd, const FileNode* top, const CString& top_path, const FileNode* directory);
// The kernel's own file systems: they hold no files of the user, and some
// list sizes that are no file's (/proc/kcore).
bool is_kernel_file_system(int fd, dev_t device);
// Opens the directory at path, of any length: a path too long to name at
// once is opened one name after the other. -1 with errno set on failure.
int open_directory(const char* path);
// Descriptors the scan may hold at once for its directories: the soft
// RLIMIT_NOFILE less those open now and a few spare ones.
int descriptor_budget();
// What the scan opens outside the budget, one at a time per thread at most:
// the mount table (is_kernel_file_system) and the watcher's reads.
inline constexpr int scan_spare_descriptors = 2;

// The records of the scan.

struct DirectoryKey {
    dev_t device;
    ino_t inode;
    bool operator==(const DirectoryKey&) const = default;
};

struct KeyHash {
    std::size_t operator()(const DirectoryKey& key) const noexcept
    {
        return std::size_t(key.inode * 0x9e3779b97f4a7c15ull ^ key.device);
    }
};

// A piece of work on the shared stack: listing a directory, or looking up
// one batch of its names.
struct Work {
    Work* next_work = nullptr;
    bool is_batch;
    explicit Work(bool batch) : is_batch(batch) {}
};

struct Directory;

// What the listing told of a name, kept in front of it in a batch.
constexpr char known_directory = 'd';
constexpr char unknown = '?';
// A directory started before the look-up: its record stands where the
// inode would, and once its node is linked into the chain it is marked linked.
constexpr char started_directory = 'D';
constexpr char linked_directory = 'L';

// Names of one directory looked up together; its nodes and subdirectories
// wait in chains of their own until every batch of the directory is done.
struct Batch : Work {
    explicit Batch(Directory* owner) : Work(true), owner(owner) {}
    Directory* owner;
    Batch* next = nullptr;
    // Per name: its kind, the inode the listing gave (or a started
    // directory's record), the name and its NUL.
    std::string names;
    std::uint32_t count = 0;
    FileNode* first = nullptr;
    FileNode** link = &first;
    Directory* first_sub = nullptr;
    Directory** sub_link = &first_sub;
};

// A directory the scan met: listed, or to be settled as a link to one. Kept
// small and in per-thread arenas, since a tree has one per directory; the
// flags and fd come first to fill the padding of Work.
struct Directory : Work {
    Directory(FileNode* node, Directory* parent, bool link) : Work(false), link(link), node(node), parent(parent) {}
    bool link;               // reached through a link: starts an expansion
    bool listed = false;     // entered: its entries hang under node
    bool settled = false;    // for the first record of a key: it is placed
    bool started = false;    // pushed before its directory was looked up
    bool holds_parent_fd = false;  // opens through the parent's fd
    // Its fd stays open past its listing for subdirectories to open through.
    bool holds_for_subdirectories = false;
    int fd = -1;
    FileNode* node;
    Directory* parent;       // the directory it was met in; null for the root
    union {
        Batch* first_batch = nullptr;  // while it is being listed
        // Then its subdirectories and links to directories, in listing order.
        Directory* first_sub;
    };
    Directory* next_sub = nullptr;
    DirectoryKey key{};      // a link's before it is listed: where it leads
    // Holders of fd: the listing until it is finished, and subdirectories
    // that will still open through it. The last closes it.
    std::atomic<int> unopened{0};
    // Batches being looked up, and one while the names are read.
    std::atomic<int> unfinished{0};
    int expansion = 0;       // the expansion that listed it
};

// The kind byte and the slot after it are one record: a started
// directory's record stands where the listing's inode stood.
static_assert(sizeof(Directory*) <= sizeof(ino_t), "a record stands in for an inode");
static_assert(std::is_trivially_destructible_v<Directory>, "records are dropped with their arenas");

// How often this thread has slept so far (its voluntary context switches):
// a request that waits for the file system sleeps, one that is answered at
// once does not, however long the scheduler keeps the thread from its core.
long waits_so_far();

// The start of some requests being timed; off for requests not timed.
struct RequestTiming {
    bool on = false;
    std::chrono::steady_clock::time_point start{};
    long waits = 0;  // waits_so_far() at start
};

// The Directory records' arena of the running thread.
extern thread_local std::pmr::memory_resource* record_memory;

// One call of scan_directory. The tree is built in expansions: the first
// lists everything below the root without following links; then, walking
// the result in depth-first listing order, each link to a directory that no
// expansion entered yet starts one more expansion from the link. Within an
// expansion directories are listed in any order on any thread; the walk
// afterwards decides, in listing order, which of two ways to one directory
// keeps its entries, so timing never shows in the tree.
class Scan {
public:
    Scan(const char* path, FileNode* root);
    ~Scan();
    double run();

private:
    // The directories entered, by key: open addressing, a lock per shard.
    struct Shard {
        std::mutex mutex;
        std::vector<Directory*> slots;  // null where free
        std::size_t used = 0;
    };

    Directory* make_directory(FileNode* node, Directory* parent, bool link);
    // Where the directory's entries lie: its node's path, or the root's.
    const CString& entries_path(const Directory* directory) const
    {
        return directory->parent ? directory->node->path : root_path_;
    }
    void expand(Directory* start);
    void push(Work* work);
    // With mutex_ held: work on top of the stack; true where a sleeping
    // thread is to be woken for it.
    bool stack(Work* work);
    void wait_for_work(std::unique_lock<std::mutex>& lock);
    void run_top(std::unique_lock<std::mutex>& lock);
    void run_chain(Work* work);
    enum class Entry { entered, skipped, short_of_descriptors };
    Entry enter(Directory* directory);
    Work* list(Directory* directory);
    Directory* start_subdirectories(Batch* batch);
    void look_up(Batch* batch, int fd);
    void look_up_names(Batch* batch, int fd);
    void link_started(Batch* batch);
    Work* finish_part(Directory* directory);
    Work* finalize(Directory* directory);
    int open_listed(Directory* directory);
    void release(Directory* directory);
    // One more holder of directory's descriptor, unless it is closed (or
    // not yet open); release lets go.
    bool hold_open(Directory* directory);
    // The descriptor budget (file_tree_open.cpp): take_fds takes count or
    // nothing; a directory that cannot have its descriptors waits, parked
    // (park: false when they came after all), until some are given back.
    bool take_fds(int count);
    void give_fds(int count);
    bool park(Directory* directory, int count);
    void unpark();
    bool may_hold_for_subdirectories();
    // Descriptors open at once while directory opens: one through its
    // parent's or by the rest of its path, two for a path too long to name
    // at once, walked name by name.
    int descriptors_to_open(const Directory* directory) const;
    void descriptors_short();
    void out_of_descriptors();
    bool may_enter(Directory* directory, int fd);
    Shard& shard_of(const DirectoryKey& key);
    Directory* find_entered(const DirectoryKey& key);
    double settle(Directory* top);
    void helpers_work(NodeArena* arena, std::pmr::memory_resource* records);
    // Threads the descriptor budget lets list at once.
    unsigned most_threads() const;
    void start_helpers();
    void add_helpers(unsigned count);
    void watch_waits();
    // Starts timing some requests: all of them while requests are slow,
    // else one group in quick_timing_share (the count of waits is a system
    // call of its own, costly beside a quick request).
    RequestTiming time_requests() const;
    // What some requests to the file system took, where timed: their time
    // since the start, and whether the thread waited in them (it slept, by
    // its count of voluntary switches) rather than ran or was kept from its
    // core.
    void note_requests(const RequestTiming& timing, unsigned requests);
    // Requests take long: the file system is remote, slow or cold.
    bool slow() const;
    // A batch cut now would not wait on the stack: requests are quick, or
    // a thread waits for work that nothing stacked will give it.
    bool worth_sharing() const;
    // Names per batch: as many as one thread looks up in batch_time.
    unsigned batch_limit() const;
    void out_of_memory();

    // Set before the first expansion, read-only while one runs.
    const char* path_;
    FileNode* root_;
    int root_fd_ = -1;
    dev_t root_device_ = 0;
    CString root_path_;  // where the root's entries lie
    unsigned threads_;
    // Descriptors are too few to hold any open for subdirectories: see
    // most_threads.
    bool none_held_for_subdirectories_ = false;
    // The calling thread's alone: only the settling walk changes it.
    int expansion_ = 0;
    // Entries of a second way to a directory, freed only once folder no
    // longer points anywhere. The calling thread's alone.
    std::vector<FileNode*> lost_entries_;

    // Any thread, no lock.
    // Sizes of the files in every directory listed, subtrees lost to a
    // second way to their directory included.
    std::atomic<double> listed_bytes_{0};
    std::atomic<bool> stopping_{false};  // memory ran out: no new work
    // Descriptors: what the scan may hold at once (it shrinks when others
    // take some), what it holds, and how many of those stay open for
    // subdirectories still to open (at most fd_total_ - 2 - threads).
    std::atomic<int> fd_total_{0};
    std::atomic<int> fds_taken_{0};
    std::atomic<int> shared_holds_{0};
    std::atomic<int> parked_count_{0};
    // The root's, and two for a walk down a path name by name.
    static constexpr int fewest_descriptors = 3;
    // A moving average of the nanoseconds one request takes.
    std::atomic<std::int64_t> request_ns_{0};

    static constexpr std::chrono::microseconds slow_request{50};
    static constexpr unsigned quick_timing_share = 8;
    static constexpr std::chrono::milliseconds batch_time{2};
    static constexpr unsigned smallest_batch = 8;
    static constexpr unsigned most_threads_per_core = 16;
    // Helpers awake for work at once, and for how long.
    static constexpr int most_spinning = 2;
    static constexpr std::chrono::microseconds spin_time{100};

    static constexpr int shard_count = 64;
    Shard shards_[shard_count];  // each guarded by its own mutex

    std::mutex mutex_;
    std::condition_variable changed_;  // the stack or outstanding_ changed
    std::condition_variable watcher_wakes_;
    Work* stack_ = nullptr;            // guarded by mutex_
    unsigned stacked_ = 0;             // guarded by mutex_: pieces on stack_
    int spinning_ = 0;                 // guarded by mutex_: helpers looking for work awake
    // Threads waiting for work less the pieces on the stack: changed under
    // mutex_, read without it by a listing deciding whether to share names.
    std::atomic<int> hungry_{0};
    // stack_ is not empty: written under mutex_, read by spinning helpers.
    alignas(64) std::atomic<bool> work_stacked_{false};
    Work* parked_ = nullptr;           // guarded by mutex_: waiting for descriptors
    long outstanding_ = 0;             // guarded by mutex_: pushed work not finished
    bool quitting_ = false;            // guarded by mutex_
    bool helpers_started_ = false;     // guarded by mutex_
    std::vector<std::thread> helpers_; // guarded by mutex_
    std::thread watcher_;              // guarded by mutex_
    std::vector<pid_t> thread_ids_;    // guarded by mutex_: the scanning threads
    // One per thread that makes records, the calling thread's first;
    // guarded by mutex_.
    std::vector<std::unique_ptr<std::pmr::monotonic_buffer_resource>> record_arenas_;
};

}  // namespace tree_scan
