// automation::Page over the shell's application handle.
#pragma once

#include <memory>

#include "automation/page.hpp"
#include "shell/shell.hpp"

namespace automation {

inline constexpr const char* MAIN_WINDOW = "main";

class ShellPage final : public Page {
public:
    explicit ShellPage(std::shared_ptr<shell::Application> app) : app_(std::move(app)) {}

    std::optional<std::string> evaluate_in_main(std::string script) override;
    bool main_window_alive() override;
    std::optional<std::filesystem::path> executable_path() override;
    // <prefix>/share/oxapaint for an executable installed as <prefix>/bin/oxapaint.
    std::optional<std::filesystem::path> resource_folder() override;

private:
    std::shared_ptr<shell::Application> app_;
};

}  // namespace automation
