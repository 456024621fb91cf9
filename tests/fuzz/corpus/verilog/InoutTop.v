module top(inout a); endmodule
