#include "ViewWindow.h"

#include <Application.h>

#include <QCommandLineParser>

int main(int argc, char *argv[]) {
    quendral::TApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENDRAL_VERSION));
    QCommandLineParser arguments;
    arguments.setApplicationDescription(
        QStringLiteral("Shows the schematic of a logic-gate network with its map, problems "
                       "and nets."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument(QStringLiteral("FILE"),
                                    QStringLiteral("A network description document or a netlist "
                                                   "(.bench, .aag, .aig, .blif, Yosys .json)."));
    arguments.process(application);

    quendral::view::ViewWindow window;
    window.show();
    if (!arguments.positionalArguments().isEmpty())
        window.openFile(arguments.positionalArguments().front());
    return application.exec();
}
