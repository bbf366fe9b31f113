// parsetta-devsim: simulated devices of the product line, answering as Modbus slaves.
#include "device_template.h"
#include "devsim_options.h"
#include "modbus_slave_server.h"
#include "simulated_bus.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Set by the signal handler and read by the serving loops in server.Run, which return once it
// turns true; being atomic, a write from the handler is seen by the serving threads.
std::atomic<bool> stopRequested{false};

void RequestStop(int) {
    stopRequested = true;
}

void Say(const std::string& line) {
    std::cout << "parsetta-devsim: " << line << std::endl;
}

// The template database in the current folder, else the one beside this program.
// The template database in the current folder, beside the program (a build), or in the data
// folder of an installed program.
std::string DefaultDbPath() {
    // Looks in order at the current folder, then beside the executable, then the installed data
    // folder. When neither of the last two exists, the path beside the executable is returned, so
    // the load error names that path.
    if (std::filesystem::exists("devices.db"))
        return "devices.db";
    std::error_code error;
    // Finding the program's own path goes through the Linux /proc link; if it cannot be read, the
    // plain relative name is used.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "devices.db";
    const auto beside = self.parent_path() / "devices.db";
    const auto installed = self.parent_path().parent_path() / "share/parsetta/devices.db";
    return std::filesystem::exists(beside) || !std::filesystem::exists(installed)
               ? beside.string()
               : installed.string();
}

std::string MadeUpRfid(const std::string& typeCode, size_t index) {
    char text[16];
    // The type code is read as hexadecimal, and a code that is not hex makes stoul throw, which
    // main reports with exit code 1. Example: type "1A" at index 0 gives 26 and 1001, so
    // "SN00261001".
    std::snprintf(text, sizeof text, "SN%04lu%04zu", std::stoul(typeCode, nullptr, 16) % 10000,
                  1001 + index);
    return text;
}

void ApplyLineArguments(TSimulatedDevice& device, const TDeviceArgument& argument) {
    const TRegisterImage& image = device.Image();
    // The rate and framing indexes sit in the two registers after the station address in the
    // image, so an index given on the command line replaces the template's value and an absent one
    // keeps it.
    const uint16_t rate = image.Get(TSimulatedDevice::AddressRegister + 1);
    const uint16_t framing = image.Get(TSimulatedDevice::AddressRegister + 2);
    device.SetLine(argument.rateIndex.value_or(rate), argument.framingIndex.value_or(framing));
    if (argument.delayMs)
        device.SetResponseDelay(*argument.delayMs);
    // Set every time, so a device without the option is explicitly told not to corrupt its check
    // fields.
    device.SetCorruptsChecks(argument.corruptChecks);
}

std::unique_ptr<TSimulatedBus> BuildBus(const TDevsimOptions& options) {
    auto bus =
        std::make_unique<TSimulatedBus>(options.service, options.transport == TDevsimOptions::Tcp);
    bus->OnLog = Say;
    for (size_t i = 0; i < options.devices.size(); ++i) {
        const TDeviceArgument& argument = options.devices[i];
        // A template that cannot be loaded throws out of BuildBus, and main reports it with exit
        // code 1.
        const auto deviceTemplate =
            TDeviceTemplate::Load(options.dbPath, argument.typeCode, argument.version);
        const std::string rfid =
            argument.rfid.empty() ? MadeUpRfid(argument.typeCode, i) : argument.rfid;
        auto& device =
            bus->Add(std::make_unique<TSimulatedDevice>(deviceTemplate, argument.address, rfid));
        ApplyLineArguments(device, argument);
        Say("station " + std::to_string(argument.address) + ": " + deviceTemplate.ModelName() +
            " (type " + deviceTemplate.TypeCode() + ", firmware " + deviceTemplate.Version() +
            ", template " + std::to_string(deviceTemplate.NodeId()) + "), identification " +
            device.Rfid() + ", " + bus->LineOf(device).Text() +
            (options.service ? ", service interface at station 68" : "") +
            (device.CorruptsChecks() ? ", answers with a wrong check field" : ""));
    }
    return bus;
}

} // namespace

int main(int argc, char** argv) {
    TDevsimOptions options;
    std::string error;
    // Exit codes: 2 for bad arguments, 1 for a failure while building or serving, 0 otherwise.
    if (!TDevsimOptions::Parse({argv + 1, argv + argc}, options, error)) {
        std::cerr << "parsetta-devsim: " << error << "\n" << TDevsimOptions::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << TDevsimOptions::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "parsetta-devsim " PARSETTA_VERSION "\n";
        return 0;
    }
    if (options.dbPath.empty())
        options.dbPath = DefaultDbPath();
    try {
        auto bus = BuildBus(options);
        TModbusSlaveServer server(*bus, options);
        server.OnLog = Say;
        Say("listening: " + server.Open());
        // SIGPIPE is ignored so that a send to a client that has gone away returns an error
        // instead of ending the process.
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        std::signal(SIGPIPE, SIG_IGN);
        server.Run(stopRequested);
        Say("stopped");
    } catch (const std::exception& failure) {
        std::cerr << "parsetta-devsim: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
