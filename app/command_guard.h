#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class QWidget;

// The one place where a command's errors end. Every handler that may touch a database runs
// through Run (or is connected with ConnectGuarded): an exception thrown inside it (a database,
// conversion or any other error) ends the handler, the cleanup registered by the main window
// rolls back what the handler left open, and the error box shows the text. Nothing unwinds into
// the event loop, which would end the program. User-interface thread only.
class TCommandGuard {
public:
    static TCommandGuard& Instance();

    // Caption of the error box (the program's name).
    void SetCaption(const QString& caption) { Caption_ = caption; }
    const QString& Caption() const { return Caption_; }
    // Runs after a handler failed, before the error box shows; its own errors are dropped.
    void SetCleanup(std::function<void()> cleanup) { Cleanup_ = std::move(cleanup); }

    // Returns true when the handler ran to its end.
    bool Run(QWidget* parent, const std::function<void()>& handler);

private:
    TCommandGuard() = default;
    void Failed(QWidget* parent, const QString& text);

    QString Caption_;
    std::function<void()> Cleanup_;
};

namespace command_guard_detail {

template <typename Handler, typename Tuple, std::size_t... I>
constexpr bool InvocableWithFirst(std::index_sequence<I...>) {
    return std::is_invocable_v<const Handler&, std::tuple_element_t<I, Tuple>...>;
}

// Calls the handler with as many of the signal's leading arguments as it takes, as Qt's own
// connections do.
template <std::size_t N, typename Handler, typename Tuple>
void CallWithLeading(const Handler& handler, const Tuple& args) {
    if constexpr (InvocableWithFirst<Handler, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            handler(std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot take the signal's arguments");
        CallWithLeading<N - 1>(handler, args);
    }
}

} // namespace command_guard_detail

// Connects signal to handler through the guard; the handler receives the signal's leading
// arguments as far as it takes them. The receiver is the connection's context and the error
// box's parent.
template <typename Sender, typename Base, typename... Args, typename Handler>
QMetaObject::Connection ConnectGuarded(Sender* sender, void (Base::*signal)(Args...),
                                       QWidget* receiver, Handler handler) {
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        const auto arguments = std::forward_as_tuple(args...);
        TCommandGuard::Instance().Run(receiver, [&] {
            command_guard_detail::CallWithLeading<sizeof...(Args)>(handler, arguments);
        });
    });
}
