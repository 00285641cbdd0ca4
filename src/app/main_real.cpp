// The program on the instruments of the USB and GPIB buses.
#include <QApplication>

#include "app/form1.h"
#include "app/forms.h"
#include "platform/visa/drivers.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    visa::installRealDrivers();
    forms::main().show();
    return app.exec();
}
