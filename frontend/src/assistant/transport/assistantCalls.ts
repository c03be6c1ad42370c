import type { AiClients } from "../types.ts";

// Stand-in until the assistant's transport lands: every call fails as an unreachable Bridge.

const unreachable = { code: "NETWORK_ERROR", message: "Can't reach the Bridge" };

const failingStream = (): AsyncIterable<never> => ({
  [Symbol.asyncIterator]: () => ({ next: () => Promise.reject(new Error(unreachable.message)) }),
});

const failingCall = async () => ({ success: false, error: unreachable });

export const aiClients: AiClients = {
  chatStream: failingStream,
  agentStream: failingStream,
  runAgent: failingCall,
  startAgentRun: failingCall,
  agentRunStream: failingStream,
  getAgentRun: failingCall,
  resumeAgentRun: failingCall,
};
