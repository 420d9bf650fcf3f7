#include "resampler.h"

#include "common/failure.h"

#include <soxr.h>

#include <cmath>

namespace tonalith {

void Resampler::Deleter::operator()(soxr* converter) const { soxr_delete(converter); }

Resampler::Resampler(double inputRate, double outputRate) : m_inputRate(inputRate), m_outputRate(outputRate) {
    soxr_error_t error = nullptr;
    // No dither: the same text must give the same bytes on every run.
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    m_converter.reset(soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr));
    if (!m_converter || error)
        throw Failure(QStringLiteral("Cannot convert the sample rate: %1").arg(QString::fromUtf8(error ? error : "")));
}

Resampler::~Resampler() = default;

void Resampler::process(const int16_t* samples, size_t count, SampleSink& sink) {
    if (count > 0)
        run(samples, count, sink);
}

void Resampler::flush(SampleSink& sink) { run(nullptr, 0, sink); }

void Resampler::run(const int16_t* samples, size_t count, SampleSink& sink) {
    const bool flushing = samples == nullptr;
    const size_t room = static_cast<size_t>(std::ceil(count * m_outputRate / m_inputRate)) + 1024;
    if (m_output.size() < room)
        m_output.resize(room);
    for (;;) {
        size_t used = 0;
        size_t made = 0;
        if (soxr_error_t error =
                soxr_process(m_converter.get(), samples, count, &used, m_output.data(), m_output.size(), &made))
            throw Failure(QStringLiteral("Cannot convert the sample rate: %1").arg(QString::fromUtf8(error)));
        if (made > 0)
            sink.write(m_output.data(), made);
        if (flushing) {
            if (made == 0)
                return;
            continue;
        }
        samples += used;
        count -= used;
        if (count == 0 || (used == 0 && made == 0))
            return;
    }
}

}  // namespace tonalith
