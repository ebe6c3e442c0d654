#include "program_on_display.hpp"

#include "expected_picture.hpp"

std::unique_ptr<xprobe::VirtualDisplay> ProgramOnDisplay::display_;

void ProgramOnDisplay::SetUpTestSuite()
{
    display_ = std::make_unique<xprobe::VirtualDisplay>();
}

void ProgramOnDisplay::TearDownTestSuite()
{
    display_.reset();
}

void ProgramOnDisplay::TearDown()
{
    program_.reset();
    client_.reset();
}

::testing::AssertionResult ProgramOnDisplay::start(const std::vector<std::string>& arguments,
                                                   const xprobe::EnvironmentChanges& environment)
{
    client_ = std::make_unique<xprobe::DesktopClient>(display_->name());
    xprobe::EnvironmentChanges changes = environment;
    changes.emplace("DISPLAY", display_->name());
    program_ = std::make_unique<xprobe::ChildProcess>(HELLO_WORLD_PROGRAM, arguments, changes);
    const auto found = client_->waitForWindow("Hello World", patience);
    if (!found) {
        return ::testing::AssertionFailure()
               << "no viewable window titled \"Hello World\" appeared; the program "
               << (program_->running() ? "still runs" : program_->finish(patience).describe())
               << ", standard error: \"" << program_->standardError() << "\"";
    }
    window_ = *found;
    client_->moveOnScreen(window_);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramOnDisplay::showsThePicture(const std::string& moment)
{
    const xprobe::Image picture = client_->waitForPicture(
        window_, [](const xprobe::Image& seen) { return !seen.pixels.empty() && compareWithExpected(seen).matches(); },
        patience);
    const PictureComparison comparison = compareWithExpected(picture);
    if (comparison.matches()) {
        return ::testing::AssertionSuccess() << comparison.describe();
    }
    const std::string name =
        std::string{::testing::UnitTest::GetInstance()->current_test_info()->name()} + "-" + moment;
    return ::testing::AssertionFailure() << moment << ": " << comparison.describe() << "; "
                                         << savePicturesForInspection(picture, name);
}

::testing::AssertionResult ProgramOnDisplay::endsQuietlyWithStatusZero()
{
    const auto ending = program_->waitFor(patience);
    if (!ending) {
        return ::testing::AssertionFailure() << "the program still runs after the close request";
    }
    const std::string output = program_->standardOutput();
    const std::string error = program_->standardError();
    if (!ending->exitedWith(0) || !output.empty() || !error.empty()) {
        return ::testing::AssertionFailure()
               << "the program " << ending->describe() << ", standard output \"" << output
               << "\", standard error \"" << error << "\"";
    }
    return ::testing::AssertionSuccess();
}
