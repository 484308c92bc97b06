// A named pipe in place of one of the simulator's record files (calls.log, holds.log).
// Opened, it turns each record into an event the moment it is written. Not yet opened, it
// holds the simulator at the write: a hold cannot end, with its output still open, until the
// test opens the pipe. Records not yet read wait in the pipe, which holds some 64 KiB: beyond
// that the simulator waits too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/deadline.h"

namespace testing_support {

class RecordPipe {
  public:
    explicit RecordPipe(const std::filesystem::path& file);
    ~RecordPipe();
    RecordPipe(const RecordPipe&) = delete;
    RecordPipe& operator=(const RecordPipe&) = delete;

    // Lets writers through from now on.
    void Open();
    // Waits until the records hold text; fails, with the records so far, once limit passes.
    ::testing::AssertionResult WaitFor(const std::string& text,
                                       std::chrono::milliseconds limit = kWaitLimit);
    // The records written so far, without waiting.
    std::string Text();

  private:
    // Takes in what is there, waiting at most milliseconds for it; false when nothing came.
    bool Read(int milliseconds);

    std::filesystem::path m_file;
    int m_fd = -1;
    std::string m_text;
};

}  // namespace testing_support
