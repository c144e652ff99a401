// A private configuration for tests through the shipped library: the test driver as
// TESTDB and, copied under a name of its own, as ORACLE; a DBINITRC of the test's; an
// environment with two connection handles, disconnected and freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbgate/clirec.h"
#include "support/env.h"
#include "support/files.h"

class DrvFixture : public ::testing::Test {
protected:
    // vcMoreIni: further sections of DBGATE_S.INI after TESTDB and ORACLE.
    void Start(const char* vcRcText, const std::string& vcMoreIni = "")
    {
        ASSERT_FALSE(dir_.path().empty());
        std::filesystem::create_directories(dir_ / "ora");
        std::filesystem::copy_file(TESTDRV_PATH, oraDriver_);
        WriteFile(dir_ / "cfg/DBGATE_S.INI",
                  "[TESTDB]\nCLIDRIVER=testdrv\n[ORACLE]\nCLIDRIVER=" + oraDriver_ + "\n" + vcMoreIni, 0644);
        WriteFile(rcPath_, vcRcText, 0600);
        ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        for (SQLHDBC& h : hdbc_) ASSERT_EQ(SQLAllocConnect(henv_, &h), SQL_SUCCESS);
    }
    void TearDown() override
    {
        for (SQLHDBC h : hdbc_) {
            if (static_cast<CLIDbc*>(h)->state != 2) {
                EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
            }
            EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
        }
        EXPECT_EQ(SQLFreeEnv(henv_), SQL_SUCCESS);
    }
    SQLRETURN Conn(int i, const char* server)
    {
        return SQLConnect(hdbc_[i], reinterpret_cast<SQLCHAR*>(const_cast<char*>(server)), SQL_NTS, nullptr, 0,
                          nullptr, 0);
    }

    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    TempDir dir_;
    std::string rcPath_ = dir_ / "DBINITRC";
    std::string logPath_ = dir_ / "testdrv.log";
    std::string oraDriver_ = dir_ / "ora/libtestdrv_ora.so";
    ScopedEnv rc_{"DBINITRC", rcPath_.c_str()};
    ScopedEnv config_{"DBGATE_CONFIG_DIR", (dir_ / "cfg").c_str()};
    ScopedEnv log_{"TESTDRV_LOG", logPath_.c_str()};
    ScopedEnv serve_{"TESTDRV_SERVE", nullptr};
    ScopedEnv unserve_{"TESTDRV_UNSERVE", nullptr};
    ScopedEnv fail_{"TESTDRV_FAIL", nullptr};
    SQLHENV henv_ = nullptr;
    SQLHDBC hdbc_[2] = {};
};
