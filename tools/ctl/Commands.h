#pragma once
// orvantctl's subcommands: each reads its arguments, asks the service and prints the answer, for people
// by default and as JSON with --json. Each answers its exit code (BusClient.h).

#include "tools/ctl/BusClient.h"

#include <map>
#include <string>
#include <vector>

namespace ctl {

struct Invocation
{
    CBusClient& client;
    std::vector<std::string> positionals;       // after the subcommand
    std::map<std::string, std::string> options; // "--name value" or "--name=value", by name without dashes
    bool json = false;
};

struct Command
{
    const char* name;
    const char* usage; // the arguments, for the usage text
    int (*run)(Invocation&);
};

const std::vector<Command>& Commands();
// The options that take a value (the others are refused).
bool TakesValue(const std::string& option);
// Prints the failure (standard error; with json also a JSON object on standard output) and answers its
// exit code.
int Report(const Failure& failure, bool json);
// A usage error: the sentence on standard error.
int UsageError(const std::string& text);

} // namespace ctl
