#pragma once

// An SQLite VFS over the system's own for kill tests. It counts every operation that changes a
// watched file (the user database and its journal: creating, writing, truncating, syncing,
// deleting) and, at a chosen operation, stops the process (SIGSTOP) before performing it, so
// that the parent can kill it at exactly that point. In the rollback-journal mode a commit is
// complete when the journal is deleted; the VFS counts those and can end the process right
// after a chosen one, which gives the states between the transactions of a piece of work.
// Installed as the default VFS in a forked child only.

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace stop_point_vfs {

struct TConfig {
    std::string Prefix;       // files whose path begins with it are watched
    long StopBefore = 0;      // the operation (from 1) to stop before; 0 for none
    long ExitAfterCommit = 0; // the commit (from 1) after which the process ends; 0 for none
};

struct TState {
    TConfig Config;
    sqlite3_vfs* Base = nullptr;
    sqlite3_vfs Vfs{};
    sqlite3_io_methods Methods{};
    long Operations = 0;
    std::vector<long> Commits; // the operation that completed each commit
};

inline TState& State() {
    static TState state;
    return state;
}

struct TFile {
    sqlite3_file Base;
    sqlite3_file* Real;
    bool Watched;
};

inline bool IsWatched(const char* name) {
    const std::string& prefix = State().Config.Prefix;
    return name != nullptr && std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

inline void Point() {
    TState& s = State();
    if (++s.Operations == s.Config.StopBefore)
        raise(SIGSTOP);
}

inline sqlite3_file* RealOf(sqlite3_file* file) {
    return reinterpret_cast<TFile*>(file)->Real;
}
inline bool WatchedFile(sqlite3_file* file) {
    return reinterpret_cast<TFile*>(file)->Watched;
}

inline int Close(sqlite3_file* f) {
    return RealOf(f)->pMethods->xClose(RealOf(f));
}
inline int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return RealOf(f)->pMethods->xRead(RealOf(f), data, amount, offset);
}
inline int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (WatchedFile(f))
        Point();
    return RealOf(f)->pMethods->xWrite(RealOf(f), data, amount, offset);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (WatchedFile(f))
        Point();
    return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
}
inline int Sync(sqlite3_file* f, int flags) {
    if (WatchedFile(f))
        Point();
    return RealOf(f)->pMethods->xSync(RealOf(f), flags);
}
inline int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
}
inline int Lock(sqlite3_file* f, int level) {
    return RealOf(f)->pMethods->xLock(RealOf(f), level);
}
inline int Unlock(sqlite3_file* f, int level) {
    return RealOf(f)->pMethods->xUnlock(RealOf(f), level);
}
inline int CheckReservedLock(sqlite3_file* f, int* out) {
    return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
}
inline int FileControl(sqlite3_file* f, int op, void* arg) {
    return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
}
inline int SectorSize(sqlite3_file* f) {
    return RealOf(f)->pMethods->xSectorSize(RealOf(f));
}
inline int DeviceCharacteristics(sqlite3_file* f) {
    return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
}
inline int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return RealOf(f)->pMethods->xShmMap(RealOf(f), page, size, extend, out);
}
inline int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
inline void ShmBarrier(sqlite3_file* f) {
    RealOf(f)->pMethods->xShmBarrier(RealOf(f));
}
inline int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag);
}
inline int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return RealOf(f)->pMethods->xFetch(RealOf(f), offset, amount, out);
}
inline int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return RealOf(f)->pMethods->xUnfetch(RealOf(f), offset, page);
}

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    TState& s = State();
    auto* own = reinterpret_cast<TFile*>(file);
    own->Real = reinterpret_cast<sqlite3_file*>(own + 1);
    own->Watched = IsWatched(name);
    // Creating a watched file is a change of its own (a journal that exists but is empty).
    if (own->Watched && (flags & SQLITE_OPEN_CREATE) != 0 && access(name, F_OK) != 0)
        Point();
    const int result = s.Base->xOpen(s.Base, name, own->Real, flags, outFlags);
    file->pMethods = (result == SQLITE_OK && own->Real->pMethods) ? &s.Methods : nullptr;
    return result;
}

inline int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    TState& s = State();
    const bool watched = IsWatched(name);
    if (watched)
        Point();
    const int result = s.Base->xDelete(s.Base, name, syncDir);
    const size_t length = std::strlen(name);
    if (watched && result == SQLITE_OK && length > 8 &&
        std::strcmp(name + length - 8, "-journal") == 0) {
        s.Commits.push_back(s.Operations);
        if (static_cast<long>(s.Commits.size()) == s.Config.ExitAfterCommit)
            _exit(0);
    }
    return result;
}

// The point after the last operation: the work is done, the connection still open.
inline void End() {
    TState& s = State();
    if (s.Config.StopBefore == s.Operations + 1)
        raise(SIGSTOP);
}

inline void Install(const TConfig& config) {
    TState& s = State();
    s.Config = config;
    s.Base = sqlite3_vfs_find(nullptr);
    s.Vfs = *s.Base;
    s.Vfs.pNext = nullptr;
    s.Vfs.zName = "stop-point";
    s.Vfs.szOsFile = static_cast<int>(sizeof(TFile)) + s.Base->szOsFile;
    s.Vfs.xOpen = &Open;
    s.Vfs.xDelete = &Delete;
    s.Methods = sqlite3_io_methods{3,
                                   &Close,
                                   &Read,
                                   &Write,
                                   &Truncate,
                                   &Sync,
                                   &FileSize,
                                   &Lock,
                                   &Unlock,
                                   &CheckReservedLock,
                                   &FileControl,
                                   &SectorSize,
                                   &DeviceCharacteristics,
                                   &ShmMap,
                                   &ShmLock,
                                   &ShmBarrier,
                                   &ShmUnmap,
                                   &Fetch,
                                   &Unfetch};
    sqlite3_vfs_register(&s.Vfs, 1);
}

} // namespace stop_point_vfs
