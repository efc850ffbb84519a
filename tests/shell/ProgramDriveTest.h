#pragma once
// The fixture of the tests that drive the built program on a virtual X display (ProgramDrive.h):
// each test case gets a fresh folder of its own, runs its drive scripts there, checks how each
// run ended, and prepares or reads back the store the program keeps in that folder.
#include "ProgramDrive.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

class Query;

class ProgramDriveTest : public ::testing::Test {
protected:
    // The folder <test output>/shell/<suite>-<n>-<pid>; the case fails when the tests' output
    // folder is not set.
    void SetUp() override;

    // Runs `script` in the folder (programdrive::Run) and checks the run: the script ended with
    // status 0 and the program ended by itself with status 0. A failure shows the display's log
    // and what the program wrote on its error output.
    ::testing::AssertionResult Drive(const std::string& script, int seconds) const;
    // The two checks of Drive, for scripts that end the program in other ways.
    ::testing::AssertionResult RanToTheEnd(int status) const;
    ::testing::AssertionResult EndedByItself() const;

    // Runs `work` with the folder as the current folder (as it is the program's): the store and
    // the files the program keeps there are at hand. Fatal failures inside `work` end only
    // `work`: wrap the call in ASSERT_NO_FATAL_FAILURE where the rest of the case depends on it.
    void InFolder(const std::function<void()>& work) const;
    // Runs `use` on the store in the folder.
    void OnStore(const std::function<void(Query&)>& use) const;
    // Makes the store's tables in the folder, as the program's first start does, then runs
    // `use` on it (to put rows there before the program starts).
    void PrepareStore(const std::function<void(Query&)>& use) const;

    // The text of a file in the folder, empty when it can't be read.
    std::string Read(const std::string& name) const { return programdrive::ReadAll(dir / name); }

    std::filesystem::path dir;
};
