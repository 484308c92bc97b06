// Summing up a bench session.
#include "cli/bench_summary.h"

#include <algorithm>

#include "cli/bench_session.h"
#include "cli/exit_status.h"

namespace cli {
std::string Summary(BenchSession& session, const std::string& head) {
    // The final table is settled before the text is noted, so that it stays on the screen above
    // the summary and is not redrawn below it.
    session.board.Over();
    session.view.Settle(session.board.Table());
    std::string text = head;
    for (const BenchGroup& group : kBenchGroups) {
        const long count = session.Count(group.outcome);
        if (count == 0) continue;
        text += "\n" + std::string(group.title) + " (" + std::to_string(count) + "):";
        // One pass over all devices for each group keeps the order in which they were met within
        // the group.
        for (const BenchDevice& device : session.devices) {
            if (!device.EndedAs(group.outcome)) continue;
            text += "\n  " + PortName(device.path);
            if (!device.ending.empty()) text += ": " + device.ending;
            for (const std::string& line : device.detail) text += "\n      " + line;
            if (!device.transcriptCut.empty()) {
                text += "\n      " + device.transcriptCut + ", so it is incomplete";
            }
        }
    }
    session.view.Note(text);
    return text;
}

int EndSession(BenchSession& session) {
    // Without any device there is no summary: only the wait's own message is shown, and the status
    // is kExitNoDevice whatever the image check said.
    if (session.devices.empty()) {
        session.view.Settle(session.board.Table());
        session.view.Note(session.wait.NoneAppeared());
        return kExitNoDevice;
    }
    RunsEnded runs;
    // For the exit status a device that did not come back counts as failed, though the summary can
    // list the two outcomes as separate groups.
    runs.failed = session.Count(Outcome::kFailed) + session.Count(Outcome::kNotBack);
    runs.imagesFailed = session.images->Failed();
    runs.notFlashed = session.Count(Outcome::kNotFlashed);
    runs.transcriptsCut =
        std::count_if(session.devices.begin(), session.devices.end(),
                      [](const BenchDevice& device) { return !device.transcriptCut.empty(); });
    std::string head = "Summary:";
    for (const BenchGroup& group : kBenchGroups) {
        const long count = session.Count(group.outcome);
        // A group with no devices is left out of the head unless it is marked alwaysCounted;
        // Summary leaves empty groups out of the list below in either case.
        if (count == 0 && !group.alwaysCounted) continue;
        // The head still ends in ':' only before the first group, so that one follows a space and
        // the later ones a comma: "Summary: 2 ..., 1 ...".
        head += (head.back() == ':' ? " " : ", ") + std::to_string(count) + " " + group.counted;
    }
    head += ".";
    if (runs.transcriptsCut > 0) {
        head += " " + std::to_string(runs.transcriptsCut) +
                (runs.transcriptsCut == 1 ? " transcript is" : " transcripts are") + " incomplete.";
    }
    Summary(session, head);
    return ExitStatusOf(runs);
}

}  // namespace cli
