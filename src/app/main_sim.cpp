// The program on simulated instruments (their number and card sizes come from
// the instrument layer's own setting).
#include <QApplication>

#include "app/form1.h"
#include "app/forms.h"
#include "platform/visa/drivers.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    visa::installSimulatedDriversFromEnvironment();
    forms::main().show();
    return app.exec();
}
