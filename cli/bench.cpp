// The service bench: its transcript folder and its images made ready, then its session.
#include "cli/bench.h"

#include <iostream>
#include <memory>
#include <string>

#include "cli/bench_session.h"
#include "cli/bench_transcripts.h"
#include "cli/exit_status.h"
#include "recovery/image_checks.h"
#include "recovery/image_gate.h"

namespace cli {
namespace {

// The images verified once for the whole bench, before any device is taken: each device's run
// gets this verdict.
std::shared_ptr<recovery::SettledImageCheck> VerifyImagesOnce() {
    // Without a manifest nothing is verified, but every image must still be there.
    if (!recovery::HasManifest(".")) {
        return std::make_shared<recovery::SettledImageCheck>(recovery::VerifyImages("."));
    }
    std::cout << recovery::kCheckingImages << std::endl;
    return std::make_shared<recovery::SettledImageCheck>(recovery::VerifyImages(".", true));
}

}  // namespace

int RecoverAll(const Options& options) {
    std::string why;
    if (!options.log.empty() && !PrepareTranscriptFolder(options.log, why)) {
        std::cerr << "tavik-recovery-cli: " << why << "; nothing was flashed\n";
        return kExitUsage;
    }
    BenchSession session(options, VerifyImagesOnce());
    return RunSession(session);
}

}  // namespace cli
