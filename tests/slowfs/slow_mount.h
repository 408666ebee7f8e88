// Mounts the slow file system (slowfs.cpp) over a source directory for one
// test, and unmounts it again, in mounts private to the test process.
// Mounting needs /dev/fuse and the right to mount (root in CI); where
// either is missing, mounted() is false and the test skips.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef SLOWFS_PATH
#error "SLOWFS_PATH names the slowfs binary"
#endif

class SlowMount {
public:
    // source mounted at a new directory beside it; options go to slowfs
    // ("--delay-us=200", "--block=stuck", ...).
    SlowMount(const std::string& source, const std::vector<std::string>& options)
        : mount_point_(source + ".mnt"), report_(source + ".report")
    {
        if (!private_mounts() || (mkdir(mount_point_.c_str(), 0755) != 0 && errno != EEXIST))
            return;
        std::vector<std::string> words{SLOWFS_PATH, source, mount_point_, "-f", "--report=" + report_};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            execv(argv[0], argv.data());
            _exit(127);
        }
        for (int tries = 0; pid_ > 0 && tries < 500; ++tries) {
            struct statfs info;
            if (statfs(mount_point_.c_str(), &info) == 0 && info.f_type == fuse_magic) {
                mounted_ = true;
                return;
            }
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SlowMount()
    {
        unmount();
        rmdir(mount_point_.c_str());
        std::remove(report_.c_str());
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return mount_point_; }

    // Ends slowfs (which answers what it held with EINTR) and returns the
    // most requests it had in flight at once, or -1 when it told nothing.
    int unmount()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            for (int tries = 0; waitpid(pid_, &status, WNOHANG) != pid_; ++tries) {
                if (tries == 500) {
                    umount2(mount_point_.c_str(), MNT_DETACH);
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid_ = -1;
            mounted_ = false;
        }
        std::ifstream report(report_);
        std::string key;
        int most = -1;
        report >> key >> most;
        return key == "max_in_flight" ? most : -1;
    }

private:
    static constexpr long fuse_magic = 0x65735546;

    // The test process gets mounts of its own, once: no other process that
    // walks the file system (another test scanning /) meets the slow one.
    static bool private_mounts()
    {
        static const bool done =
            unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return done;
    }
    std::string mount_point_;
    std::string report_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};
