// A small design for the round trip through Yosys: a 4-bit adder with carry and a 2:1 multiplexer,
// and an output that passes an input straight through.
module top(
    input [3:0] a, input [3:0] b, input cin,
    input [3:0] d0, input [3:0] d1, input s,
    output [4:0] sum, output [3:0] m, output pass
);
    assign sum = a + b + cin;
    assign m = s ? d1 : d0;
    assign pass = cin;
endmodule
