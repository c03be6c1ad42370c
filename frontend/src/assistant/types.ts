import type { BridgeResult } from "../bridge/envelope.ts";

// The records the assistant's parts pass between them: the AI context of every request, the
// requests and stream events of the Bridge's assistant endpoints, and the stored threads.

export type VantryPosture = "ask" | "explain" | "guide" | "run";

export const VANTRY_POSTURES: readonly VantryPosture[] = ["ask", "explain", "guide", "run"];

/** What the copilot knows of the page: the product and the route. */
export interface AiAmbient {
  product: string;
  route: string;
}

/** The current page selection as sent: its kind, its other fields, and its artifact if any. */
export interface AiPaneContext {
  kind: string;
  data: Record<string, unknown>;
  syntheticArtifact?: unknown;
}

/** A pin as sent with a request (without its pinning time). */
export interface AiPinContext {
  id: string;
  kind: string;
  summary: string;
  fullPayload: unknown;
}

/** The composed AI context that goes with every chat and agent request. */
export interface AiContext {
  ambient: AiAmbient;
  pane?: AiPaneContext;
  pins: AiPinContext[];
}

export type RunStatus = "Success" | "MaxIterations" | "Error" | "Timeout" | "VerificationFailed";

export const FAILURE_RUN_STATUSES: readonly string[] = ["Error", "Timeout", "VerificationFailed"];

export interface ToolCall {
  tool: string;
  /** The arguments as JSON text. */
  arguments: string;
  /** The tool's output as text; it may hold a structured tool result. */
  result: string;
  executionStatus?: string;
  verificationStatus?: string;
  verification?: string;
}

export interface AgentStep {
  toolCalls: ToolCall[];
}

/** One line of an NDJSON answer, after reading: keys of the wrong type are left out. */
export interface StreamEvent {
  delta?: string;
  step?: AgentStep;
  done?: boolean;
  /** Failure text; an error sent as an object arrives as its message. */
  error?: string;
  tokensUsed?: number;
  status?: string;
  finalAnswer?: string;
  plan?: string[];
}

/** The disclosed seed target that goes with an agent run that writes. */
export interface SeedTarget {
  summary: string;
  fingerprint: string;
  writeStrategy: string;
  syntheticPrefix: string;
  totalRowEstimate: number;
  destructiveReplacementAuthorized: false;
  connectionString: string;
  provider: string;
  tableEstimates: { tableName: string; idColumn: string; rowEstimate: number }[];
}

export interface ChatRequest {
  messages: { role: "user" | "assistant"; content: string }[];
  context: AiContext;
  posture: "explain" | "ask";
}

export interface AgentRequest {
  product: string;
  prompt: string;
  context: AiContext;
  planOnly?: true;
  approvedPlan?: string[];
  seedTarget?: SeedTarget;
}

/**
 * The Bridge's assistant calls as the thread store receives them. Envelope payloads are not
 * checked by the transport: their `data` is read field by field.
 */
export interface AiClients {
  chatStream: (request: ChatRequest) => AsyncIterable<StreamEvent>;
  agentStream: (request: AgentRequest) => AsyncIterable<StreamEvent>;
  runAgent: (request: AgentRequest) => Promise<BridgeResult<unknown>>;
  startAgentRun: (request: AgentRequest) => Promise<BridgeResult<unknown>>;
  agentRunStream: (runId: string) => AsyncIterable<StreamEvent>;
  getAgentRun: (runId: string) => Promise<BridgeResult<unknown>>;
  resumeAgentRun: (runId: string) => Promise<BridgeResult<unknown>>;
}

export interface HistoryPolicy {
  retentionDays: number;
  maxThreads: number;
}

export interface AiMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  timestamp: string;
  tokensUsed?: number;
  error?: string;
  steps?: AgentStep[];
  runStatus?: string;
  approvedPlan?: string[];
  background?: boolean;
  /**
   * The answer is not known to be whole: set while a chat answer or an attached run streams
   * into the message and kept when it breaks off, so a copy stored meanwhile reads as broken
   * off after a restart.
   */
  incomplete?: boolean;
}

export interface AiThread {
  id: string;
  title: string;
  mode: VantryPosture;
  messages: AiMessage[];
  createdAt: string;
  updatedAt: string;
  archived: boolean;
}
