// The little the Bridge needs of the running program: the page in the window
// "main" and two facts about the installation. The shell adapter implements
// it over shell::Application; tests give a fake.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace automation {

class Page {
public:
    virtual ~Page() = default;

    // Queues script for evaluation in the window "main"; its result is never
    // read. An error text when the shell cannot take it.
    virtual std::optional<std::string> evaluate_in_main(std::string script) = 0;

    virtual bool main_window_alive() = 0;

    // The running executable, when the system can tell.
    virtual std::optional<std::filesystem::path> executable_path() = 0;

    // Where the program's installed resources live, when it can be told.
    virtual std::optional<std::filesystem::path> resource_folder() = 0;
};

}  // namespace automation
