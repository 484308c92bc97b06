// The image seam's two forms: the images checked afresh for each run, and one check's verdict
// handed to many runs.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "recovery/image_verification.h"
#include "ui/image_check.h"

namespace recovery {

// Checks workFolder's images every time a run asks: the dialogs, where a user may mend the
// folder between runs, and the runner's single run.
class FolderImageCheck final : public ui::ImageCheck {
  public:
    explicit FolderImageCheck(std::filesystem::path workFolder = ".")
        : m_workFolder(std::move(workFolder)) {}
    bool HasManifest() override;
    std::vector<std::string> Problems() override;
    // True once a check has found a problem.
    bool Failed() const { return m_failed.load(); }

  private:
    const std::filesystem::path m_workFolder;
    std::atomic<bool> m_failed{false};
};

// Answers every run with one report: the service bench verifies the images once for all its
// devices.
class SettledImageCheck final : public ui::ImageCheck {
  public:
    explicit SettledImageCheck(ImageReport report) : m_report(std::move(report)) {}
    bool HasManifest() override { return m_report.hasManifest; }
    std::vector<std::string> Problems() override;
    bool Failed() const { return !m_report.problems.empty(); }

  private:
    const ImageReport m_report;
};

}  // namespace recovery
