// SPDX-License-Identifier: GPL-3.0-or-later
// What the window benchmarks share: a clock read in seconds, and a timed run of the command line
// on the same files, the peer each window figure is compared with.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

/// The rows of each generated table: the first argument, 1,000,000 without one.
inline int RowsAsked(int argc, char* argv[]) {
    return argc > 1 ? std::atoi(argv[1]) : 1000000;
}

inline double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

/// Runs jumelix-cli with these arguments to its end, however long, and returns its time in
/// seconds; a failure is printed and gives -1.
inline double TimedCommandLine(const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess cli;
    cli.start(QStringLiteral(JUMELIX_CLI_PATH), arguments);
    cli.waitForFinished(-1);
    const double seconds = Seconds(timer);
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "jumelix-cli failed: %s\n", cli.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}
