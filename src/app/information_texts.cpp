/*
 * Maps each information request to a fixed text. Help and version are literals here, the notice
 * comes from embedded data, and the guide and tool list come from the MCP catalog. Callers get
 * views rather than strings of their own, and show_information in run.cpp writes them out.
 */
#include "app/information_texts.hpp"

#include <cstddef>

#include "mcp/catalog.hpp"

namespace embedded {
// The extern is required: a const at namespace scope otherwise has internal linkage and would not
// refer to a definition elsewhere.
extern const char proprietary_notice[];
extern const std::size_t proprietary_notice_size;
}  // namespace embedded

namespace app {

// The version in the first line is repeated in version_line, and port 47816 in kDefaultPort;
// nothing ties them together, so a change has to be made in each place. In the raw string
// backslashes stand for themselves, and the text must not contain a closing parenthesis followed
// by a double quote, which would end it.
std::string_view help_text() {
    // Columns are aligned with spaces; the "--mcp-http[=PORT]" line has one
    // space more than the others, as in the other edition.
    static constexpr std::string_view kHelp = R"(Oxa Paint 1.0.12 (45) - shared Oxa agent standard 1

Executable:
  oxapaint.exe --help | -h          Show this help without opening a window
  oxapaint.exe --version | -V       Show version and revision
  oxapaint.exe --guide              Print installed AGENTS.md
  oxapaint.exe --list               Print tools.json (MCP tools/list schemas)
  oxapaint.exe --license            Print software notice
  oxapaint.exe --agent              Enable MCP in existing editor, or open it
  oxapaint.exe --mcp                MCP over stdin/stdout in its own window
  oxapaint.exe --mcp-http[=PORT]     Enable local Streamable HTTP MCP
  oxapaint.exe --new-window         Isolated editor instance
  oxapaint.exe [--] FILE            Open a file, including via Windows Open With

PowerShell CLI (PowerShell 5.1+, no Node.js required):
  .\oxa-cli.ps1 -Help | -Guide | -List
  .\oxa-cli.ps1 [-Tool NAME] [-Arguments JSON | -ArgumentsFile PATH]
                 [-Port 47816] [-Launch] [-ExePath PATH] [-ConnectOnly]
  powershell.exe -NoProfile -ExecutionPolicy Bypass -File .\oxa-cli.ps1 -Help

Default command: get_state. CLI calls leave the editor open.
Without -Launch, attach to/enable an existing editor; a closed app stays closed.
CLI stdout is the MCP result as JSON; exit 0 success, 1 error.
Launch syntax errors exit 2. Help, guide and list need no running app.
Default endpoint: http://127.0.0.1:47816/mcp
Custom initial port: OXAPAINT_MCP_PORT, or --mcp-http=PORT (1..65535).
Read AGENTS.md and tools.json for this app's commands and file/editing rules.
Normal launch leaves MCP off; --agent enables it for the current session.
)";
    return kHelp;
}

// The line break belongs to the text; show_information adds a second one.
std::string_view version_line() { return "Oxa Paint 1.0.12 (45)\n"; }

std::string_view software_notice() {
    // The length is passed along, so the view does not depend on a terminating NUL.
    return {embedded::proprietary_notice, embedded::proprietary_notice_size};
}

std::string_view information_text(InformationRequest request) {
    switch (request) {
        case InformationRequest::Help: return help_text();
        case InformationRequest::Version: return version_line();
        case InformationRequest::Guide: return mcp::agent_manual_text();
        case InformationRequest::List: return mcp::tools_json_text();
        case InformationRequest::License: return software_notice();
    }
    // Reached only by a value outside the enumerators; the empty view then prints as a bare line
    // break.
    return {};
}

}  // namespace app
