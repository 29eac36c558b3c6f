#pragma once
// A fixture on a scratch copy of the shipped data directory, entered the way
// the handset starts: its own hardware and settings files read, buttons and
// trims reset, no protocol running. Each test then loads what it needs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "buttons.h"
#include "config/tx.h"
#include "headless_run.h"
#include "protocol/protocol.h"
#include "trims.h"

class ShippedDataTest : public ::testing::Test {
  protected:
    std::shared_ptr<TempDir> tmp;
    std::string old_cwd;

    void SetUp() override
    {
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
        old_cwd = cwd;
        tmp = MakeHandsetDir();
        ASSERT_EQ(chdir((tmp->path + "/filesystem/rara7z").c_str()), 0);
        testing::internal::CaptureStdout();
        CONFIG_LoadTx();
        testing::internal::GetCapturedStdout();
        BUTTON_Init();
        TRIM_Init();
        PROTOCOL_DeInit();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
    }
};
