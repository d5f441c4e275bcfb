// orvantctl: drives the devices of orvant-x80-pro from the command line, through the program's session
// bus service (org.orvant.X80Pro). When the program does not run, the bus starts it without a window.
//   orvantctl [--json] COMMAND [ARGUMENTS] [OPTIONS]
// The commands and their arguments are in Commands.cpp and on the manual page.

#include "platform/StandardOptions.h"
#include "tools/ctl/Commands.h"

#include <QCoreApplication>
#include <QMap>
#include <QtDBus/QDBusMetaType>

#include <cstdio>
#include <string>

namespace {

std::string Usage()
{
    std::string usage = "usage: orvantctl [--json] COMMAND ...\n";
    for (const ctl::Command& command : ctl::Commands())
        usage += std::string("       orvantctl ") + command.name + (*command.usage ? " " : "") +
                 command.usage + "\n";
    usage += "DEVICE is keyboard, mouse, mousepad or headset (as `orvantctl devices` lists them).\n"
             "Exit codes: 0 done, 1 refused by the program, 2 wrong command line, 3 no such device,\n"
             "4 the program cannot be reached, 5 the device or a file failed.\n";
    return usage;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string usage = Usage();
    for (int i = 1; i < argc; ++i)
        if (const auto code = platform::AnswerStandardOption(argv[i], "orvantctl", usage))
            return *code;

    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<QList<uint>>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    ctl::CBusClient client;
    ctl::Invocation call{client, {}, {}, false};
    std::string name;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            call.json = true;
        } else if (argument.starts_with("--")) {
            std::string option = argument.substr(2);
            std::string value;
            const size_t equals = option.find('=');
            if (equals != std::string::npos) {
                value = option.substr(equals + 1);
                option.resize(equals);
            } else if (ctl::TakesValue(option) && i + 1 < argc) {
                value = argv[++i];
            }
            if (!ctl::TakesValue(option))
                return ctl::UsageError("unknown option --" + option);
            call.options[option] = value;
        } else if (name.empty()) {
            name = argument;
        } else {
            call.positionals.push_back(argument);
        }
    }
    if (name.empty())
        return ctl::UsageError("name a command");
    for (const ctl::Command& command : ctl::Commands())
        if (name == command.name)
            return command.run(call);
    return ctl::UsageError("unknown command \"" + name + "\"");
}
