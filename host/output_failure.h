/// \file
/// Outputs that a run writes on the side (a trace, a recording, the dump, a screenshot) and
/// that could not be written: said at once on the terminal, counted at the end.
#pragma once

#include <string>

namespace host {

/// An output could not be written (a full disk, a pipe whose reader has gone, a file past
/// the size limit): says so at once on standard error as `"<program>: <file>: <text>"` (or
/// `"<program>: <text>"` without a file), `text` giving the reason in words and what became of
/// the output. The program goes on; host::RunMain ends the run with exit code 1, unless a
/// fatal error or a signal gives it its own code. Safe from any thread.
void ReportOutputFailure(const std::string& file, const std::string& text);

/// A remark that is no failure (platform::Notice): the same line on standard error as a
/// failure's, and the run's exit code stays as it is.
void SayNotice(const std::string& file, const std::string& text);

/// Whether an output failed since the last StartOutputs.
bool OutputFailed();
/// Starts a run of the program `name` (the first word of the lines): no output failed yet.
void StartOutputs(const std::string& name);

}  // namespace host
