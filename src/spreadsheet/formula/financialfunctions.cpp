// Financial functions: payments, present and future values, rates of return. Cash paid out is
// negative, cash received positive; `type` 1 puts payments at the start of each period.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include <cmath>

namespace tonalith::formula {
namespace {

// Any nonzero type counts as 1, and an absent type is 0.
double typeArg(std::span<Operand> a, size_t index, CallContext& c) { return NumberArg(a, index, c, 0) != 0 ? 1 : 0; }

// Computes the future value of a present amount plus level payments; type 1 gives each payment one
// extra period of growth. With rate 0.1, 2 periods, payment -100, present 0 and type 0: growth is
// 1.21, and the result is -(-100*0.21/0.1) = 210.
double futureValue(double rate, double periods, double payment, double present, double type) {
    // At a rate of 0 the general formula would divide by zero, so the amounts are summed without
    // growth.
    if (rate == 0)
        return -(present + payment * periods);
    const double growth = std::pow(1 + rate, periods);
    return -(present * growth + payment * (1 + rate * type) * (growth - 1) / rate);
}

// Solves the same relation for the payment. Zero periods fails with #NUM!. At a rate of 0, a
// present amount of 1200 over 12 periods gives -100.
double payment(double rate, double periods, double present, double future, double type) {
    if (periods == 0)
        Fail(Error::Num);
    if (rate == 0)
        return -(present + future) / periods;
    const double growth = std::pow(1 + rate, periods);
    return -rate * (present * growth + future) / ((1 + rate * type) * (growth - 1));
}

double interestPayment(double rate, double period, double periods, double present, double future, double type) {
    if (period < 1 || period > periods)
        Fail(Error::Num);
    const double each = payment(rate, periods, present, future, type);
    // The interest paid in a period is what the balance earned in the period before the payment.
    if (period == 1)
        return type == 1 ? 0 : -present * rate;
    // When payments are made at the start, period n pays what was earned in period n-1. That is
    // the balance left after n-2 periods, less the payment made at the start of period n-1, times
    // the rate.
    if (type == 1)
        return (futureValue(rate, period - 2, each, present, 1) - each) * rate;
    // When payments are made at the end, the interest in period n is the rate times the balance
    // after n-1 periods. For rate 0.1, 2 periods and 1000 borrowed, the payment is -576.19, and
    // period 2 gives -(1100-576.19)*0.1 = -52.38.
    return futureValue(rate, period - 1, each, present, 0) * rate;
}

// Newton's method from `guess`: the rate where f is 0, or #NUM! when it does not settle.
template <typename F>
double solveRate(F f, double guess) {
    // Takes at most 100 Newton steps, using a forward-difference slope whose step delta scales
    // with the rate. It returns once a step moves the rate by less than 1e-12 relative to its
    // size. It gives up on a value or slope that is not finite, on a flat slope, or on a rate at
    // or below -1, where 1+rate is no longer positive.
    double rate = guess;
    for (int step = 0; step < 100; ++step) {
        const double value = f(rate);
        const double delta = 1e-7 * std::max(1.0, std::abs(rate));
        const double slope = (f(rate + delta) - value) / delta;
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0)
            break;
        const double next = rate - value / slope;
        if (std::abs(next - rate) < 1e-12 * std::max(1.0, std::abs(next)))
            return next;
        rate = next;
        if (rate <= -1)
            break;
    }
    Fail(Error::Num);
}

}  // namespace

Operand FnPv(std::span<Operand> a, CallContext& c) {
    const double rate = NumberArg(a, 0, c), periods = NumberArg(a, 1, c), each = NumberArg(a, 2, c);
    const double future = NumberArg(a, 3, c), type = typeArg(a, 4, c);
    // At a rate of 0, the present value is the sum of all payments plus the future amount,
    // negated.
    if (rate == 0)
        return NumberResult(-(each * periods + future));
    const double growth = std::pow(1 + rate, periods);
    // Solves the future-value relation for the present amount by discounting through growth.
    return NumberResult(-(each * (1 + rate * type) * (growth - 1) / rate + future) / growth);
}

Operand FnFv(std::span<Operand> a, CallContext& c) {
    return NumberResult(
        futureValue(NumberArg(a, 0, c), NumberArg(a, 1, c), NumberArg(a, 2, c), NumberArg(a, 3, c), typeArg(a, 4, c)));
}

Operand FnPmt(std::span<Operand> a, CallContext& c) {
    return NumberResult(
        payment(NumberArg(a, 0, c), NumberArg(a, 1, c), NumberArg(a, 2, c), NumberArg(a, 3, c), typeArg(a, 4, c)));
}

Operand FnIpmt(std::span<Operand> a, CallContext& c) {
    return NumberResult(interestPayment(NumberArg(a, 0, c), NumberArg(a, 1, c), NumberArg(a, 2, c), NumberArg(a, 3, c),
                                        NumberArg(a, 4, c), typeArg(a, 5, c)));
}

Operand FnPpmt(std::span<Operand> a, CallContext& c) {
    const double rate = NumberArg(a, 0, c), period = NumberArg(a, 1, c), periods = NumberArg(a, 2, c);
    const double present = NumberArg(a, 3, c), future = NumberArg(a, 4, c), type = typeArg(a, 5, c);
    // The principal part of a payment is what remains after its interest.
    return NumberResult(payment(rate, periods, present, future, type) -
                        interestPayment(rate, period, periods, present, future, type));
}

Operand FnNper(std::span<Operand> a, CallContext& c) {
    const double rate = NumberArg(a, 0, c), each = NumberArg(a, 1, c), present = NumberArg(a, 2, c);
    const double future = NumberArg(a, 3, c), type = typeArg(a, 4, c);
    if (rate == 0) {
        if (each == 0)
            Fail(Error::Num);
        return NumberResult(-(present + future) / each);
    }
    // paid is the payment adjusted for type, and the number of periods is log(ratio)/log(1+rate).
    // With rate 0.1, payment -100, present 500 and future 0: the ratio is -100/(-100+50) = 2,
    // which gives about 7.27 periods. A ratio of 0 or below has no logarithm and fails with #NUM!.
    const double paid = each * (1 + rate * type);
    const double ratio = (paid - future * rate) / (paid + present * rate);
    if (ratio <= 0)
        Fail(Error::Num);
    return NumberResult(std::log(ratio) / std::log(1 + rate));
}

Operand FnRate(std::span<Operand> a, CallContext& c) {
    const double periods = NumberArg(a, 0, c), each = NumberArg(a, 1, c), present = NumberArg(a, 2, c);
    const double future = NumberArg(a, 3, c), type = typeArg(a, 4, c);
    // A missing guess, or one given as empty, starts at 0.1.
    const double guess = IsMissing(a, 5) ? 0.1 : NumberArg(a, 5, c);
    if (periods <= 0)
        Fail(Error::Num);
    return NumberResult(solveRate(
        [&](double rate) {
            if (rate == 0)
                return present + each * periods + future;
            const double growth = std::pow(1 + rate, periods);
            return present * growth + each * (1 + rate * type) * (growth - 1) / rate + future;
        },
        guess));
}

Operand FnNpv(std::span<Operand> a, CallContext& c) {
    const double rate = NumberArg(a, 0, c);
    // A rate of -1 would make every discount factor zero.
    if (rate == -1)
        Fail(Error::Div0);
    double total = 0, discount = 1;
    // The first value is discounted by one full period: rate 0.1 with values 110 and 121 gives 100
    // + 100 = 200. Numbers keeps only the numbers found in references and arrays.
    for (double value : Numbers(a.subspan(1), c)) {
        discount *= 1 + rate;
        total += value / discount;
    }
    return NumberResult(total);
}

Operand FnIrr(std::span<Operand> a, CallContext& c) {
    // Only the first argument supplies the flows; the second argument is the guess.
    const std::vector<double> flows = Numbers(a.first(1), c);
    const double guess = IsMissing(a, 1) ? 0.1 : NumberArg(a, 1, c);
    bool paid = false, received = false;
    for (double flow : flows) {
        paid = paid || flow < 0;
        received = received || flow > 0;
    }
    // A rate can only bring the sum to zero when there is at least one payment out and one receipt
    // in.
    if (!paid || !received)
        Fail(Error::Num);
    return NumberResult(solveRate(
        [&](double rate) {
            double total = 0, discount = 1;
            // Unlike in NPV, the first flow is not discounted: rate 0.1 with flows -100 and 110
            // gives 0.
            for (double flow : flows) {
                total += flow / discount;
                discount *= 1 + rate;
            }
            return total;
        },
        guess));
}

}  // namespace tonalith::formula
