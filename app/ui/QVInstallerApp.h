#pragma once

namespace app {

/// The windowed installer: one window showing the main window view, titled with the bundle's
/// display name, whose closing ends the application; the application delegate around it.
class QVInstallerApp {
public:
    /// Runs the application to its end and answers the process's exit status.
    static int main(int argc, char* argv[]);

    /// Makes the system font at 14 points the default of every text that sets none; needs the
    /// application object.
    static void useWindowFont();
};

} // namespace app
