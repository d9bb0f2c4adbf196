#include "engine/RecordingJoiner.h"

#include "engine/BoxTree.h"
#include "engine/BoxTreeMerger.h"
#include "engine/BoxTreeWriter.h"
#include "engine/OutputFile.h"
#include "engine/RecordingCatalogue.h"

#include <memory>
#include <sys/statvfs.h>
#include <tuple>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

JoinResult Refuse(std::string error) {
    JoinResult result;
    result.Error = std::move(error);
    return result;
}

bool IsStopped(const JoinRequest& request) {
    return request.Running && request.Running->load() == 0;
}

fs::path FolderOf(const fs::path& output) {
    return output.has_parent_path() ? output.parent_path() : fs::path(".");
}

// The local time of the first recorder record; zero without one, or when the record holds
// no calendar time (a recorder without a clock fills its records otherwise).
DateTime StartOf(const BoxTree& tree) {
    DateTime t;
    if (!FirstRecordTime(tree, t))
        return {};
    const bool calendar = t.Year >= 2000 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 &&
                          t.Day <= 31 && t.Hour < 24 && t.Minute < 60 && t.Second < 61;
    return calendar ? t : DateTime{};
}

bool Later(const DateTime& a, const DateTime& b) {
    const auto key = [](const DateTime& t) {
        return std::tie(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond);
    };
    return key(a) > key(b);
}

// The refusals that come before anything is read.
std::string CheckRequest(const JoinRequest& request) {
    if (request.Inputs.size() < 2)
        return "a join needs at least two recordings";
    std::error_code ec;
    const bool outputExists = fs::exists(request.Output, ec);
    uint64_t total = 0;
    for (size_t i = 0; i < request.Inputs.size(); ++i) {
        const fs::path& input = request.Inputs[i];
        // Only a regular file is read: a named pipe, a socket or a device under a
        // recording's name is refused before anything opens it.
        uint64_t size = 0;
        if (std::string problem = RegularFileProblem(input, &size); !problem.empty())
            return problem;
        total += size;
        // The same file by any name (a link, another hard link, a path through "..").
        for (size_t j = 0; j < i; ++j) {
            if (OutputFile::IsSameFile(request.Inputs[j], input))
                return input.string() + " is given twice";
        }
        if (OutputFile::IsSameFile(input, request.Output)) {
            return "the output " + request.Output.string() + " is one of the recordings";
        }
    }
    if (outputExists && !request.Overwrite) {
        return "the output " + request.Output.string() + " exists";
    }
    if (total >= FreeSpaceAt(FolderOf(request.Output))) {
        return "not enough free space for " + request.Output.string();
    }
    return {};
}

} // namespace

uint64_t FreeSpaceAt(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    return uint64_t{info.f_bavail} * info.f_frsize;
}

JoinResult JoinRecordings(const JoinRequest& request, const JoinProgress& progress) {
    if (std::string refusal = CheckRequest(request); !refusal.empty())
        return Refuse(refusal);
    const auto count = static_cast<int64_t>(request.Inputs.size());
    std::vector<std::unique_ptr<BoxTree>> trees;
    // Only the recorder's movies are joined into one the viewer reads; each is looked at
    // as it comes, so that a failure after the first is a failed join, not a refused one.
    std::string error = RecorderFileProblem(request.Inputs[0]);
    if (!error.empty())
        return Refuse(error);
    trees.push_back(LoadBoxTree(request.Inputs[0], true, &error));
    if (!trees.back())
        return Refuse(error);

    JoinResult result;
    result.Started = true;
    DateTime previousStart = StartOf(*trees.back());
    for (int64_t i = 1; i < count; ++i) {
        if (IsStopped(request)) {
            result.Stopped = true;
            result.Error = "the join was stopped";
            return result;
        }
        // Every tree stays loaded until the output is written: their files provide the media.
        const fs::path& input = request.Inputs[static_cast<size_t>(i)];
        if (std::string problem = RecorderFileProblem(input); !problem.empty()) {
            result.Error = problem;
            return result;
        }
        trees.push_back(LoadBoxTree(input, true, &error));
        // Recordings follow one another in the order they were made, as in the list they
        // are marked in: one that starts before the one ahead of it is refused.
        if (trees.back()) {
            const DateTime start = StartOf(*trees.back());
            if (!start.IsZero() && !previousStart.IsZero() && Later(previousStart, start)) {
                result.Error = input.string() + " starts before " +
                               request.Inputs[static_cast<size_t>(i - 1)].string() +
                               ": give the recordings in the order they were made";
                return result;
            }
            if (!start.IsZero())
                previousStart = start;
        }
        if (!trees.back() || !MergeBoxTrees(*trees.front(), *trees.back(), &error)) {
            // The message names the file at fault itself.
            result.Error = error;
            return result;
        }
        if (progress)
            progress(static_cast<int64_t>(0.99 * static_cast<double>(100 + 100 * i)), 100 * count);
    }

    OutputFile out;
    out.SetDurable(request.Flush);
    out.SetInputs(request.Inputs);
    if (!out.Create(request.Output, request.Overwrite) ||
        !WriteBoxTree(*trees.front(), out, &error) || !out.Commit()) {
        result.Error = out.Failed() ? out.Error() : error;
        out.Abandon();
        return result;
    }
    if (progress)
        progress(count, count);
    result.Ok = true;
    return result;
}

} // namespace kestrel
