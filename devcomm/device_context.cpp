/*
 * Reports failed device requests in service mode, reads parameter registers through the link using
 * the databases' numbering, and adds the link's known failure cause to messages.
 */
#include "devcomm/device_context.h"

TProtocolIOResult CheckResult(TDeviceContext& context, TProtocolIOResult result,
                              const QString& prefix) {
    // Outside service mode a failure is returned without a message and the attachment is kept.
    if (result != ioOk && context.ServiceMode) {
        context.Messages.ShowMessage(prefix + context.Texts.ResultText(result) +
                                     QStringLiteral(" (") + context.Link.DriverName() +
                                     QStringLiteral(")"));
        context.Link.Detach();
    }
    return result;
}

bool TLinkRegisterSource::ReadRegisters(int startRegister, int count,
                                        std::vector<uint16_t>& registers) {
    // Register numbers of the databases count from 40001; the protocol counts from 0.
    LastResult_ = ioCommError;
    // LastResult_ starts as ioCommError, so a failed open or a register below 40001 counts as a
    // communication error; for example, 40011 reads protocol address 10.
    if (!Context_.Link.OpenConnection() || startRegister < 40001)
        return false;
    LastResult_ =
        Context_.Link.ReadBlock(Context_.Link.Station(), startRegister - 40001, count, registers);
    return CheckReadResult(Context_, LastResult_) == ioOk;
}

QString WithCause(const TDeviceContext& context, const QString& message,
                  TProtocolIOResult failure) {
    const QString cause = context.Link.DescribeFailure(failure, context.Texts);
    return cause.isEmpty() ? message : message + QLatin1Char('\n') + cause;
}
