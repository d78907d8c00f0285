// Creates the option grid (three selectable cards with badges and popovers) in an offscreen window,
// again and again, and times each step on the way to the first frame that shows it. The frame is
// rendered on demand (as a grab of the window), so no step waits on a timer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

namespace {

struct Sample {
    double create = 0; // compiling (the first time) and instantiating the grid, evaluating its bindings
    double polish = 0; // layouts and positioners
    double sync = 0;   // scene graph synchronisation
    double render = 0; // drawing the frame into an image
    double frame() const { return polish + sync + render; }
    double total() const { return create + frame(); }
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void report(const char* name, const std::vector<Sample>& samples, double Sample::*field)
{
    std::vector<double> values;
    for (const auto& sample : samples)
        values.push_back(sample.*field);
    std::printf("%-8s median %6.3f ms   p95 %6.3f ms   max %6.3f ms\n", name, percentile(values, 0.5),
                percentile(values, 0.95), percentile(values, 1.0));
}

void reportTotals(const std::vector<Sample>& samples)
{
    std::vector<double> frames;
    std::vector<double> totals;
    for (const auto& sample : samples) {
        frames.push_back(sample.frame());
        totals.push_back(sample.total());
    }
    std::printf("%-8s median %6.3f ms   p95 %6.3f ms   max %6.3f ms\n", "frame", percentile(frames, 0.5),
                percentile(frames, 0.95), percentile(frames, 1.0));
    std::printf("%-8s median %6.3f ms   p95 %6.3f ms   max %6.3f ms\n", "total", percentile(totals, 0.5),
                percentile(totals, 0.95), percentile(totals, 1.0));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    QQuickView view;
    view.engine()->addImportPath("qrc:/");
    view.resize(850, 600);
    view.show();
    QQuickItem host;
    host.setParentItem(view.contentItem());

    QElapsedTimer clock;
    Sample current;
    qint64 mark = 0;
    auto lap = [&] {
        const qint64 now = clock.nsecsElapsed();
        const double ms = static_cast<double>(now - mark) / 1e6;
        mark = now;
        return ms;
    };
    QObject::connect(&view, &QQuickWindow::beforeSynchronizing, [&] { current.polish = lap(); });
    QObject::connect(&view, &QQuickWindow::afterSynchronizing, [&] { current.sync = lap(); });

    // Loading the modules the components import (their plugins and type registrations) is timed
    // on its own, so that the cold round shows what the grid itself costs the first time.
    clock.start();
    QQmlComponent imports(view.engine());
    imports.setData("import QtQuick\nimport QtQuick.Layouts\nimport QtQuick.Templates\n"
                    "import Qt5Compat.GraphicalEffects\nimport QVInstaller.Components\nItem {}",
                    QUrl("qrc:/bench/Imports.qml"));
    delete imports.create();
    const double importing = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    // The first round compiles the component; later ones only instantiate it.
    QQmlComponent component(view.engine());
    std::vector<Sample> samples;
    Sample first;
    for (int i = 0; i <= iterations; ++i) {
        current = {};
        clock.start();
        mark = 0;
        if (i == 0)
            component.loadUrl(QUrl("qrc:/bench/OptionGrid.qml"));
        auto* instance = qobject_cast<QQuickItem*>(component.create());
        if (instance == nullptr) {
            std::fprintf(stderr, "the grid did not load: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        instance->setParentItem(&host);
        current.create = lap();
        // Render the frame now rather than when the window's update timer fires, so that the
        // figures hold work only.
        view.grabWindow();
        current.render = lap();
        if (i == 0)
            first = current;
        else
            samples.push_back(current);
        delete instance;
        // The grid's teardown is no part of the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::printf("option grid, offscreen (%s scene graph), a first, cold round and %d warm ones\n",
                qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default")
                                                                        : QQuickWindow::sceneGraphBackend()),
                iterations);
    std::printf("imports  %.3f ms (once per process)\n", importing);
    std::printf("cold     create %.3f ms, polish %.3f ms, sync %.3f ms, render %.3f ms, total %.3f ms\n", first.create,
                first.polish, first.sync, first.render, first.total());
    report("create", samples, &Sample::create);
    report("polish", samples, &Sample::polish);
    report("sync", samples, &Sample::sync);
    report("render", samples, &Sample::render);
    reportTotals(samples);
    return 0;
}
