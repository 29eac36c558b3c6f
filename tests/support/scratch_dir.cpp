/*
 * Gives a test its own working directory and removes it afterwards, and runs code while no file
 * descriptor is free. Enter notes the old directory before it changes, and Leave returns there
 * before RemoveTree deletes the tree. The working directory and the descriptor limit belong to the
 * whole process, so other threads feel both.
 */
#include "scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

bool ScratchDir::Enter(const char *prefix, std::initializer_list<const char *> subdirs)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return false;
    old_cwd_ = cwd;
    std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(&templ[0]))
        return false;
    path_ = templ;
    if (chdir(path_.c_str()) != 0)
        return false;
    for (const char *d : subdirs)
        if (mkdir(d, 0755) != 0)
            return false;
    return true;
}

bool ScratchDir::Leave()
{
    bool ok = old_cwd_.empty() || chdir(old_cwd_.c_str()) == 0;
    // RemoveTree stands first in the condition so that it runs even when changing back failed.
    if (!path_.empty())
        ok = RemoveTree(path_) && ok;
    path_.clear();
    return ok;
}

bool RemoveTree(const std::string &path)
{
    chmod(path.c_str(), 0755);
    if (DIR *d = opendir(path.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            std::string p = path + "/" + n;
            struct stat st;
            // lstat does not follow links, so a link to a directory is unlinked and its target
            // left alone.
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    // rmdir refuses a directory that is not empty, so this one result also covers whatever stayed
    // below.
    return rmdir(path.c_str()) == 0;
}

void WithNoFreeFileDescriptors(const std::function<void()> &f)
{
    struct rlimit old, low;
    getrlimit(RLIMIT_NOFILE, &old);
    low = old;
    low.rlim_cur = 256;
    setrlimit(RLIMIT_NOFILE, &low);
    std::vector<int> fds;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        fds.push_back(fd);
    f();
    for (int fd : fds)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
}
