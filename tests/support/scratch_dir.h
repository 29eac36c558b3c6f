#pragma once
// A test's own working directory. Enter makes a fresh directory
// /tmp/<prefix>XXXXXX (with the given subdirectories) and changes into it;
// Leave changes back to where Enter started and removes the directory with
// everything in it. Both answer false when a step fails, for the fixture to
// assert on:
//
//   void SetUp() override { ASSERT_TRUE(dir.Enter("ostrevane_tx_", {"media"})); }
//   void TearDown() override { ASSERT_TRUE(dir.Leave()); }
#include <functional>
#include <initializer_list>
#include <string>

class ScratchDir {
public:
    bool Enter(const char *prefix, std::initializer_list<const char *> subdirs = {});
    bool Leave();
    const std::string &path() const { return path_; }

private:
    std::string path_, old_cwd_;
};

// Removes path and everything below it, also directories a test left without
// write or search permission; false when something stays.
bool RemoveTree(const std::string &path);

// Runs f with every file descriptor taken (the limit lowered to 256 and the
// rest opened on /dev/null), so that any open inside fails; then gives them
// back and restores the limit.
void WithNoFreeFileDescriptors(const std::function<void()> &f);
