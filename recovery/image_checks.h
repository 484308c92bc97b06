// The image seam's two forms: the images checked afresh for each run, and one check's verdict
// handed to many runs.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "recovery/image_verification.h"
#include "ui/image_check.h"

namespace recovery {

// What one check verified, asked for again before and after each step. On Windows the files
// stay open, so that nobody can change them; elsewhere a changed file is told by its identity.
class VerifiedImages {
  public:
    void Keep(std::map<std::string, VerifiedImage> images);
    bool StillVerified(const char* pszImage);
    bool UnchangedByItsStep(const char* pszImage);
    // Those no longer verified, as manifests name them, in the run's order.
    std::vector<std::string> Changed();
    void Clear();

  private:
    std::mutex m_lock;  // the bench's devices ask at once
    std::map<std::string, VerifiedImage> m_images;
};

// Checks workFolder's images every time a run asks: the dialogs, where a user may mend the
// folder between runs, and the runner's single run.
class FolderImageCheck final : public ui::ImageCheck {
  public:
    explicit FolderImageCheck(std::string workFolder = ".") : m_workFolder(std::move(workFolder)) {}
    bool HasManifest() override;
    std::vector<std::string> Problems() override;
    std::string Underway() override;
    std::string Passed() override { return {}; }
    bool StillVerified(const char* pszImage) override { return m_verified.StillVerified(pszImage); }
    bool UnchangedByItsStep(const char* pszImage) override {
        return m_verified.UnchangedByItsStep(pszImage);
    }
    void RunEnded() override { m_verified.Clear(); }
    // True once a check has found a problem.
    bool Failed() const { return m_failed.load(); }

  private:
    const std::string m_workFolder;
    std::atomic<bool> m_failed{false};
    // A manifest seen by HasManifest and gone by the check leaves the images unverified.
    std::atomic<bool> m_manifestSeen{false};
    VerifiedImages m_verified;
};

// Answers every run with one report: the service bench verifies the images once for all its
// devices, and holds them to that for the whole session. Each run begins with what changed
// since, and says when the images were checked.
class SettledImageCheck final : public ui::ImageCheck {
  public:
    explicit SettledImageCheck(ImageReport report, std::chrono::system_clock::time_point checkedAt =
                                                       std::chrono::system_clock::now());
    bool HasManifest() override { return m_report.hasManifest; }
    std::vector<std::string> Problems() override;
    std::string Underway() override { return {}; }
    std::string Passed() override;
    bool StillVerified(const char* pszImage) override { return m_verified.StillVerified(pszImage); }
    bool UnchangedByItsStep(const char* pszImage) override {
        return m_verified.UnchangedByItsStep(pszImage);
    }
    void RunEnded() override {}
    bool Failed() const { return !m_report.problems.empty(); }

  private:
    const ImageReport m_report;
    const std::chrono::system_clock::time_point m_checkedAt;
    VerifiedImages m_verified;
};

}  // namespace recovery
