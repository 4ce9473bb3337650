// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/qt/MqttClient.h"

#include <mosquitto.h>

#include <stdexcept>

namespace qm52::feeds {

namespace {

constexpr int KeepAliveSeconds = 30;
constexpr int LoopTimeoutMs = 100;  // how soon the thread sees a stop request
constexpr int FinalLoopTurns = 5;   // x LoopTimeoutMs: the most the close waits for
constexpr int AvailabilityQos = 1;

// The function-local static starts the library once per process, with the first client, even when
// clients are made on several threads.
void InitLibrary() {
    static const int result = mosquitto_lib_init();
    (void)result;
}

}  // namespace

MqttClient::MqttClient(MqttConnection connection, ConnectedHandler onConnected)
    : m_connection(std::move(connection)), m_onConnected(std::move(onConnected)) {
    InitLibrary();
    // The true asks for a clean session; this comes back to the static callbacks as self, so the
    // object must stay at its address while m_client exists.
    m_client = mosquitto_new(m_connection.ClientId.c_str(), true, this);
    if (m_client == nullptr) throw std::runtime_error("no MQTT client could be made");
    // Publish only queues; the connection thread sends.
    mosquitto_threaded_set(m_client, true);
    // Callbacks, will and login are set before the thread starts, since the will and the login
    // travel in the connect packet itself.
    mosquitto_connect_callback_set(m_client, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttClient::OnDisconnect);
    mosquitto_will_set(m_client, m_connection.WillTopic.c_str(),
                       static_cast<int>(m_connection.WillPayload.size()),
                       m_connection.WillPayload.data(), AvailabilityQos, true);
    if (!m_connection.User.empty()) {
        mosquitto_username_pw_set(m_client, m_connection.User.c_str(),
                                  m_connection.Password ? m_connection.Password->c_str() : nullptr);
    }
    m_thread = std::thread(&MqttClient::Run, this);
}

MqttClient::~MqttClient() {
    {
        // Set under the mutex, so that Pause cannot test m_stop, miss the notify and then sleep
        // its full time.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The join comes before the destroy because Run uses m_client until it returns.
    m_thread.join();
    mosquitto_destroy(m_client);
}

// True means that the library took the message, not that the broker has it.
bool MqttClient::Publish(const std::string& topic, const std::string& payload, bool retained,
                         int qos) {
    if (!m_connected.load()) return false;
    return mosquitto_publish(m_client, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos, retained) == MOSQ_ERR_SUCCESS;
}

std::string MqttClient::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void MqttClient::SetError(const std::string& error) {
    std::lock_guard lock(m_mutex);
    m_error = error;
}

void MqttClient::OnConnect(mosquitto*, void* self, int result) {
    auto* client = static_cast<MqttClient*>(self);
    if (result != 0) {
        client->SetError(std::string("the broker refused the connection: ") +
                         mosquitto_connack_string(result));
        return;
    }
    client->SetError({});
    // Set before the handler runs, or Publish would drop what the handler sends. SetError has
    // released m_mutex by then, so the handler may call LastError.
    client->m_connected = true;
    if (client->m_onConnected) client->m_onConnected(*client);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int) {
    static_cast<MqttClient*>(self)->m_connected = false;
}

// The predicate absorbs spurious wake-ups, so true means that the whole pause went by without a
// stop.
bool MqttClient::Pause(std::chrono::seconds pause) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, pause, [this] { return m_stop.load(); });
}

// result holds the outcome of the last library call: on success the loop goes on, otherwise the
// thread pauses and reconnects, so a failed first connect takes the same path as a later loss.
void MqttClient::Run() {
    // The connect is non-blocking; only a name lookup can take a while, and it happens here.
    int result = mosquitto_connect_async(m_client, m_connection.Host.c_str(), m_connection.Port,
                                         KeepAliveSeconds);
    std::chrono::seconds pause = FirstReconnectPause;
    while (!m_stop.load()) {
        if (result == MOSQ_ERR_SUCCESS) result = mosquitto_loop(m_client, LoopTimeoutMs, 1);
        if (result == MOSQ_ERR_SUCCESS) {
            // Only an accepted connection resets the pause, so a broker that keeps refusing is
            // tried again after 1, 2, 4 and then every 4 seconds.
            if (m_connected.load()) pause = FirstReconnectPause;
            continue;
        }
        m_connected = false;
        SetError(std::string("no connection to ") + m_connection.Host + ":" +
                 std::to_string(m_connection.Port) + ": " + mosquitto_strerror(result));
        if (!Pause(pause)) break;
        pause = std::min(pause * 2, LongestReconnectPause);
        result = mosquitto_reconnect_async(m_client);
    }
    Disconnect();
}

void MqttClient::Disconnect() {
    if (!m_connected.load()) return;
    // A clean disconnect keeps the broker from sending the will, so say it here.
    mosquitto_publish(m_client, nullptr, m_connection.WillTopic.c_str(),
                      static_cast<int>(m_connection.WillPayload.size()),
                      m_connection.WillPayload.data(), AvailabilityQos, true);
    mosquitto_disconnect(m_client);
    // These turns send what was queued above; an error, such as the connection having closed, ends
    // them early.
    for (int turn = 0; turn < FinalLoopTurns; ++turn) {
        if (mosquitto_loop(m_client, LoopTimeoutMs, 1) != MOSQ_ERR_SUCCESS) break;
    }
    m_connected = false;
}

}  // namespace qm52::feeds
